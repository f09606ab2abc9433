// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ImageContainerView.h"

#include <algorithm>
#include <cmath>

#include "app/catalog/CatalogImages.h"
#include "app/olderclient/ImageLoader.h"

namespace brenvold {

using platform::Color;
using namespace platform::ui;

namespace {

// Shows a picture loaded by URL and gives the view a size that suits it. `setImageUrl` stores the
// URL, asks the loader and either shows the picture it returns at once or runs the spinner until
// `imageLoaded` brings the result. Both paths set `hasImage_` and then call `resizeByImage`, which
// relies on it. This constant is the side length used while there is no picture.
constexpr double kSizeWithoutImage = 100;

}  // namespace

ImageContainerView::ImageContainerView(Rect frame, std::int32_t defaultWidth)
    : GradientView(frame),
      defaultWidth_(defaultWidth),
      maxHeight_(static_cast<std::int32_t>(std::floor(frame.height()))) {
  setBackgroundColor(Color::white(224 / 255.0));
  setColors({Color::white(244 / 255.0), Color::white(208 / 255.0)});
  imageView_ = std::make_shared<ImageView>(bounds());
  imageView_->setContentMode(ContentMode::scaleAspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  activityIndicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::gray);
  activityIndicator_->setHidesWhenStopped(true);
  activityIndicator_->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                                          AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin);
  const auto spinner = activityIndicator_->frame().size;
  activityIndicator_->setFrame(
      Rect((frame.width() - spinner.width) / 2, (frame.height() - spinner.height) / 2, spinner.width, spinner.height));
}

// Only stores the limit; the frame follows at the next `resizeByImage`. The same holds for
// `setMaxSize`.
void ImageContainerView::setMaxHeight(std::int32_t height) { maxHeight_ = height; }

void ImageContainerView::setMaxSize(std::optional<Size> size) { maxSize_ = size; }

void ImageContainerView::setImageUrl(std::optional<std::string> url) {
  // The subviews are added with the first URL rather than in the constructor, where the view is
  // not yet owned by a shared pointer. The spinner goes in last and so lies above the picture.
  if (imageView_->superview().get() != this) {
    addSubview(imageView_);
    addSubview(activityIndicator_);
  }
  imageUrl_ = std::move(url);
  ImagePtr image;
  if (imageUrl_ && !imageUrl_->empty()) image = ImageLoader::instance().loadImageWithURL(*imageUrl_, this);
  if (image || !imageUrl_ || imageUrl_->empty()) {
    activityIndicator_->stopAnimating();
  } else {
    activityIndicator_->startAnimating();
  }
  imageView_->setContentMode(ContentMode::scaleAspectFill);
  imageView_->setImage(image);
  hasImage_ = image != nullptr;
  resizeByImage();
}

void ImageContainerView::resizeByImage() {
  const auto image = hasImage_ ? imageView_->image() : nullptr;
  const bool sized = image && image->size().width > 0 && image->size().height > 0;
  Size size;
  if (!maxSize_) {
    // With a default width of 200 and a maximum height of 150, a 400 by 200 picture gives 200 by
    // 100; a 400 by 400 one would need 200 and is capped at 150, the aspect fill cropping the
    // rest.
    size = sized ? Size{static_cast<double>(defaultWidth_),
                        std::min<double>(maxHeight_, image->size().height / image->size().width * defaultWidth_)}
                 : Size{kSizeWithoutImage, std::min<double>(maxHeight_, kSizeWithoutImage)};
  } else if (sized) {
    // The smaller ratio makes both sides fit: 400 by 100 into 300 by 200 scales by 0.75 to 300 by
    // 75. Small pictures are enlarged too.
    const double scale = std::min(maxSize_->width / image->size().width, maxSize_->height / image->size().height);
    size = Size{std::floor(image->size().width * scale), std::floor(image->size().height * scale)};
  } else {
    size = Size{std::min(maxSize_->width, kSizeWithoutImage), std::min(maxSize_->height, kSizeWithoutImage)};
  }
  setFrame(Rect(frame().origin, size));
}

bool ImageContainerView::imageLoaded(const ImagePtr& image, const std::string& url) {
  // An answer for a URL that has since been replaced is turned down, so it cannot overwrite the
  // newer picture.
  if (!imageUrl_ || *imageUrl_ != url) return false;
  activityIndicator_->stopAnimating();
  if (image) {
    imageView_->setContentMode(ContentMode::scaleAspectFill);
    imageView_->setImage(image);
  } else {
    // A picture that could not be loaded: the stand-in, not stretched.
    imageView_->setContentMode(ContentMode::center);
    imageView_->setImage(catalogImageNamed("ic_list_noicon.png"));
  }
  hasImage_ = image != nullptr;
  resizeByImage();
  return true;
}

}  // namespace brenvold
