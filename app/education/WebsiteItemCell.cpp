// SPDX-License-Identifier: Apache-2.0
#include "app/education/WebsiteItemCell.h"

#include "app/education/EditorCellViews.h"
#include "app/session/AppVersionModel.h"

namespace brenvold {

using platform::ui::Rect;

// Lays out a row with an icon and two lines of text, and fills them from the cell's model.
WebsiteItemCell::WebsiteItemCell() : CollectionViewModelCell(Rect(0, 0, 220, 60)) {
  imageView = addCellSubview<AsyncImageView>(*this, Rect(8, 8, 44, 44), "webIcon");
  label = addCellSubview<platform::ui::Label>(*this, Rect(60, 8, 152, 22), "link");
  subtitle = addCellSubview<platform::ui::Label>(*this, Rect(60, 30, 152, 22), "linkName");
}

void WebsiteItemCell::configure() {
  // The model is itself a shared pointer, so two tests are needed: that one was set and that it is
  // not null. Otherwise the row keeps what it showed.
  if (!vm() || !*vm()) return;
  const auto& link = **vm();
  imageView->loadImage(link.iconUrl(), kNoIconImageName);
  label->setText(link.linkUrl());
  subtitle->setText(link.name());
}

}  // namespace brenvold
