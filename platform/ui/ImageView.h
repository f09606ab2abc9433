// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Holds a normal and a highlighted picture, either of which may be null. Sizes come from the
// normal one alone, while the screen text follows the highlight state.
class ImageView : public View {
 public:
  using View::View;
  // The base is initialised before the members, so `image` is still whole when its size is read
  // and is moved from only afterwards.
  explicit ImageView(ImagePtr image) : View(Rect({0, 0}, image ? image->size() : Size{})), image_(std::move(image)) {}
  std::string kind() const override { return "ImageView"; }

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image) { image_ = std::move(image); }
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  Size intrinsicContentSize() const override {
    // Null reports no intrinsic metric on either axis, whereas `sizeThatFits` answers a default
    // `Size{}`.
    return image_ ? image_->size() : Size{noIntrinsicMetric, noIntrinsicMetric};
  }
  Size sizeThatFits(Size) const override { return image_ ? image_->size() : Size{}; }
  std::string screenText() const override {
    // Highlighted without a highlighted image, the view still describes the normal one.
    return describe(highlighted_ && highlightedImage_ ? highlightedImage_ : image_);
  }

  /// "name", "WxH" for a decoded image, or "none"; template images end in " template".
  static std::string describe(const ImagePtr& image);

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace platform::ui
