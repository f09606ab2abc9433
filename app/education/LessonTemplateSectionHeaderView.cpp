// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateSectionHeaderView.h"

namespace brenvold {

// Creates the name label at a fixed frame but leaves it outside the view tree; awakeFromNib adds
// it once the header is owned.
LessonTemplateSectionHeaderView::LessonTemplateSectionHeaderView()
    : CustomCollectionReusableView(platform::ui::Rect(0, 0, 50, 45)) {
  sectionNameLabel = std::make_shared<platform::ui::Label>();
  sectionNameLabel->setFrame(platform::ui::Rect(12, 12, 300, 30));
}

void LessonTemplateSectionHeaderView::awakeFromNib() {
  // A repeated call finds the superview set and adds nothing.
  if (!sectionNameLabel->superview()) addSubview(sectionNameLabel);
}

}  // namespace brenvold
