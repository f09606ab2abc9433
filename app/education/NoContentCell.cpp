// SPDX-License-Identifier: Apache-2.0
#include "app/education/NoContentCell.h"

#include "app/education/EditorCellViews.h"

namespace brenvold {

using platform::ui::Rect;

// Lays out a picture above a text and fills both from the model's pair.
NoContentCell::NoContentCell() : CollectionViewModelCell(Rect(0, 0, 300, 500)) {
  imageView = addCellSubview<platform::ui::ImageView>(*this, Rect(100, 150, 100, 100), "");
  textLabel = addCellSubview<platform::ui::Label>(*this, Rect(12, 270, 276, 60), "");
  textLabel->setNumberOfLines(0);
}

void NoContentCell::configure() {
  // Without a model both views are cleared, so a reused cell keeps nothing of its earlier content.
  imageView->setImage(vm() ? vm()->second : nullptr);
  textLabel->setText(vm() ? std::optional<std::string>(vm()->first) : std::nullopt);
}

}  // namespace brenvold
