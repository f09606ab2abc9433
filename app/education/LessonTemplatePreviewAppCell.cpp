// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplatePreviewAppCell.h"

#include "app/olderclient/ImageLoader.h"

namespace brenvold {

using platform::ui::Rect;

LessonTemplatePreviewAppCell::LessonTemplatePreviewAppCell() : CollectionViewCell(Rect(0, 0, 30, 30)) {
  appIconView->setFrame(Rect(0, 0, 30, 30));
  contentView()->addSubview(appIconView);
  iconRefresherView->setFrame(Rect(5, 5, 20, 20));
  contentView()->addSubview(iconRefresherView);
  contentView()->layer().cornerRadius = 15;
  contentView()->layer().masksToBounds = true;
}

void LessonTemplatePreviewAppCell::setIcon(platform::ui::ImagePtr icon) {
  icon_ = std::move(icon);
  appIconView->setImage(icon_);
  setNeedsLayout();
  if (icon_) iconRefresherView->stopAnimating();
}

void LessonTemplatePreviewAppCell::loadIcon(const std::string& url) {
  iconIdentifier = url;
  if (auto cached = ImageLoader::instance().loadImageWithURL(url, this)) setIcon(cached);
}

bool LessonTemplatePreviewAppCell::imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) {
  if (url != iconIdentifier.value_or("")) return false;
  setIcon(image);
  return true;
}

}  // namespace brenvold
