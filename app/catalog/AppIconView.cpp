// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/AppIconView.h"

#include "app/catalog/CatalogImages.h"
#include "app/olderclient/ImageLoader.h"

namespace brenvold {

using platform::Color;
using platform::Font;
using namespace platform::ui;

// Builds and fills an icon tile: a shadow picture holds a clipping view, which holds a disabled
// button that draws the icon, with a caption below. The parts join the tile itself on the first
// load or layout, not in the constructor. A remote icon may come later through imageLoaded, which
// accepts it only while its URL is still the one in appUrl_.
AppIconView::AppIconView(Rect frame) : View(frame) {
  imageView_ = std::make_shared<ImageView>(Rect(0, 0, 61, 62));
  imgView_ = std::make_shared<View>(Rect(0, 0, 59, 59));
  imgView_->setClipsToBounds(true);
  maskView_ = std::make_shared<View>(Rect(1, 0, 57, 57));
  maskView_->setBackgroundColor(Color::black());
  maskView_->layer().cornerRadius = 10;
  iconButton_ = std::make_shared<Button>(Button::ButtonType::custom, Rect(1, 0, 57, 57));
  iconButton_->setImage(catalogImageNamed("ic_list_noicon.png"));
  iconButton_->setEnabled(false);
  label_ = std::make_shared<Label>(Rect(0, 0, frame.width(), 20));
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::white(133 / 255.0));
  label_->setFont(Font::systemFont(16));
  label_->setTextAlignment(platform::TextAlignment::center);
  label_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  imgView_->addSubview(iconButton_);
  imageView_->addSubview(imgView_);
}

void AppIconView::attachParts() {
  if (imageView_->superview().get() == this) return;
  addSubview(imageView_);
  addSubview(label_);
}

void AppIconView::loadIconForUrl(const std::string& urlOrName, const std::optional<std::string>& name) {
  attachParts();
  // Stored first, because imageLoaded compares a late picture's URL with it.
  appUrl_ = urlOrName;
  ImagePtr image;
  if (urlOrName.starts_with("http")) {
    image = ImageLoader::instance().loadImageWithURL(urlOrName, this);
    iconButton_->setBackgroundColor(Color::white(224 / 255.0));
    imageView_->setImage(catalogImageNamed("AppIconShadow.png"));
    imgView_->setMask(maskView_);
    iconButton_->setContentMode(ContentMode::scaleToFill);
  } else {
    image = urlOrName.empty() ? nullptr : catalogImageNamed(urlOrName);
    // Undoes the other branch, so a reused tile keeps no mask, shadow or grey ground.
    iconButton_->setBackgroundColor(std::nullopt);
    imageView_->setImage(nullptr);
    imgView_->setMask(nullptr);
    iconButton_->setContentMode(ContentMode::scaleAspectFit);
  }
  // A remote icon that is not at hand yet is null here and shows the placeholder until imageLoaded
  // brings it.
  showListIcon(*iconButton_, image);
  label_->setText(name);
}

void AppIconView::layoutSubviews() {
  attachParts();
  imageView_->setFrame(Rect((bounds().width() - 69) / 2, 0, 61, 62));
  iconButton_->setFrame(Rect(1, 0, 59, 59));
  // The caption starts 15 below the picture, at 62 + 15 = 77.
  label_->setFrame(Rect(0, imageView_->frame().maxY() + 15, bounds().width(), 20));
}

bool AppIconView::imageLoaded(const ImagePtr& image, const std::string& url) {
  // False for the answer to an earlier URL, and before any load.
  if (!appUrl_ || *appUrl_ != url) return false;
  showListIcon(*iconButton_, image);
  return true;
}

}  // namespace brenvold
