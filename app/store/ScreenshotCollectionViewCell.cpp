// SPDX-License-Identifier: Apache-2.0
#include "app/store/ScreenshotCollectionViewCell.h"

namespace brenvold {

using namespace platform::ui;

// Shows a screenshot fitted inside the cell, with a spinner while there is no image. The spinner
// is added after the image view and so lies above it, and it hides itself once stopped.
// Construction does not start it: showImage with a null image does.
ScreenshotCollectionViewCell::ScreenshotCollectionViewCell(Rect frame) : CollectionViewCell(frame) {
  screenshotImageView = std::make_shared<ImageView>(Rect(0, 0, frame.width(), frame.height()));
  screenshotImageView->setContentMode(ContentMode::scaleAspectFit);
  activityIndicator = std::make_shared<ActivityIndicatorView>();
  activityIndicator->setHidesWhenStopped(true);
  contentView()->addSubview(screenshotImageView);
  contentView()->addSubview(activityIndicator);
}

std::string ScreenshotCollectionViewCell::screenText() const {
  // Without an identifier or image this reads "Screenshot (none) loading".
  return "Screenshot " + screenshotIdentifier.value_or("(none)") + (screenshotImageView->image() ? "" : " loading");
}

void ScreenshotCollectionViewCell::showImage(const ImagePtr& image) {
  // Set even when null, so a reused cell drops its earlier picture.
  screenshotImageView->setImage(image);
  if (image) {
    activityIndicator->stopAnimating();
  } else {
    activityIndicator->startAnimating();
  }
}

}  // namespace brenvold
