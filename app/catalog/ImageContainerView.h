// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/components/GradientView.h"
#include "app/support/LoadNotificationTarget.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"

namespace brenvold {

/// A remote picture on a grey gradient that sizes itself by the picture: `defaultWidth` wide and
/// at most `maxHeight` high, or fitted into `maxSize` when one is set. Main thread only.
class ImageContainerView : public GradientView, public LoadNotificationTarget {
 public:
  ImageContainerView(platform::ui::Rect frame, std::int32_t defaultWidth);

  std::int32_t defaultWidth() const { return defaultWidth_; }
  std::int32_t maxHeight() const { return maxHeight_; }
  void setMaxHeight(std::int32_t height);
  const std::optional<platform::ui::Size>& maxSize() const { return maxSize_; }
  void setMaxSize(std::optional<platform::ui::Size> size);
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  /// Shows the picture of the URL (the spinner runs until it arrives) and resizes.
  void setImageUrl(std::optional<std::string> url);
  /// Takes the size the shown picture (or its absence) asks for; the origin stays.
  void resizeByImage();
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

 private:
  std::int32_t defaultWidth_;
  std::int32_t maxHeight_;
  std::optional<platform::ui::Size> maxSize_;
  std::optional<std::string> imageUrl_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
  /// The picture shown came from the URL (not the stand-in of a failed load).
  bool hasImage_ = false;
};

}  // namespace brenvold
