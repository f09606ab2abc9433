// SPDX-License-Identifier: Apache-2.0
#include "app/camera/ImagePreviewViewController.h"

namespace brenvold {

// Places the photo's image view in the shared preview screen and fills it once the view has
// loaded.
void ImagePreviewViewController::addContent(platform::ui::View& view) {
  imageView_->setAccessibilityIdentifier("photo");
  view.addSubview(imageView_);
}

void ImagePreviewViewController::viewDidLoad() {
  PreviewBaseViewController::viewDidLoad();
  imageView_->setImage(image_);
}

}  // namespace brenvold
