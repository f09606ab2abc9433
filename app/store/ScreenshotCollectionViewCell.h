// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

namespace brenvold {

/// One screenshot of the detail screen's strip, reuse identifier "ScreenshotCell".
class ScreenshotCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ScreenshotCell";

  explicit ScreenshotCollectionViewCell(platform::ui::Rect frame = platform::ui::Rect(0, 0, 144, 255));
  std::string screenText() const override;

  std::shared_ptr<platform::ui::ImageView> screenshotImageView;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  /// The URL of the screenshot shown; the viewer finds its start page by it.
  std::optional<std::string> screenshotIdentifier;

  /// Shows `image` and stops the spinner; without image, empties the view and spins.
  void showImage(const platform::ui::ImagePtr& image);
};

}  // namespace brenvold
