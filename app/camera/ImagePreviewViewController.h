// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/camera/PreviewBaseViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace brenvold {

/// The full-screen preview of a photo the camera took.
class ImagePreviewViewController : public PreviewBaseViewController {
 public:
  // Turns the shared preview into one for photos by supplying an image view and the word for its
  // kind.
  static constexpr const char* kSceneIdentifier = "ImagePreviewViewController";

  using PreviewBaseViewController::PreviewBaseViewController;

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const platform::ui::ImagePtr& image() const { return image_; }
  // Call before the view loads: this only stores the photo, and viewDidLoad passes it to the image
  // view once.
  void setImage(platform::ui::ImagePtr image) { image_ = std::move(image); }

  void viewDidLoad() override;

 protected:
  // Completes the key "Delete Photo" in the delete sheet, so a change here needs a matching string
  // entry.
  std::string kind() const override { return "Photo"; }
  void addContent(platform::ui::View& view) override;

 private:
  std::shared_ptr<platform::ui::ImageView> imageView_ = std::make_shared<platform::ui::ImageView>();
  platform::ui::ImagePtr image_;
};

}  // namespace brenvold
