// SPDX-License-Identifier: Apache-2.0
#include "app/education/AppItemCell.h"

#include "app/education/EditorCellViews.h"
#include "app/session/AppVersionModel.h"

namespace brenvold {

using platform::ui::Rect;

// Fills a row with an app's icon and name, using a placeholder image name for the icon and hiding
// the delete icon whenever a version is shown.
AppItemCell::AppItemCell() : CollectionViewModelCell(Rect(0, 0, 220, 60)) {
  imageView = addCellSubview<AsyncImageView>(*this, Rect(8, 8, 44, 44), "appIcon");
  label = addCellSubview<platform::ui::Label>(*this, Rect(60, 8, 152, 44), "appName");
  deleteIcon = addCellSubview<platform::ui::ImageView>(*this, Rect(196, 4, 20, 20), "delete");
}

void AppItemCell::configure() {
  // Without a version the row returns early and keeps what it showed before.
  if (!vm() || !*vm()) return;
  const auto& version = **vm();
  imageView->loadImage(version.iconUrl(), kNoIconImageName);
  label->setText(version.name());
  deleteIcon->setHidden(true);
}

}  // namespace brenvold
