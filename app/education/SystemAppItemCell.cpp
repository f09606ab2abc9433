// SPDX-License-Identifier: Apache-2.0
#include "app/education/SystemAppItemCell.h"

#include "app/education/EditorCellViews.h"

namespace brenvold {

using platform::ui::Rect;

// Builds a row from an icon and a name label at fixed places, which configure fills from the view
// model.
SystemAppItemCell::SystemAppItemCell() : CollectionViewModelCell(Rect(0, 0, 220, 60)) {
  imageView = addCellSubview<AsyncImageView>(*this, Rect(8, 8, 44, 44), "appIcon");
  label = addCellSubview<platform::ui::Label>(*this, Rect(60, 8, 152, 44), "appName");
}

void SystemAppItemCell::configure() {
  // Both the holder and the pointer inside it may be empty; the row then stays as it was.
  if (!vm() || !*vm()) return;
  const auto& item = **vm();
  imageView->loadImage(item.iconUrl, kNoIconImageName);
  label->setText(item.localizedName());
}

}  // namespace brenvold
