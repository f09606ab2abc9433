// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/CollectionViewCells.h"
#include "platform/ui/Label.h"

namespace brenvold {

/// The header of a named section of the lesson editor.
class LessonTemplateSectionHeaderView : public CustomCollectionReusableView {
 public:
  static constexpr const char* typeName = "LessonTemplateSectionHeaderView";

  LessonTemplateSectionHeaderView();
  /// Puts the label into the view (a view can take subviews only once it is owned).
  void awakeFromNib();
  std::string kind() const override { return "SectionHeader"; }

  std::shared_ptr<platform::ui::Label> sectionNameLabel;
};

}  // namespace brenvold
