// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/support/LoadNotificationTarget.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"

namespace brenvold {

/// An image view that loads its picture by URL through the image loader, or shows a placeholder
/// image of the main bundle.
class AsyncImageView : public platform::ui::ImageView, public LoadNotificationTarget {
 public:
  using ImageView::ImageView;

  /// The URL (or placeholder name) of the picture shown.
  std::optional<std::string> iconIdentifier;
  /// Made on first use; this view does not place it anywhere.
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& iconRefresherView();

  /// With a URL: the cached picture at once, else none and the activity indicator runs until the
  /// loader delivers. Without a URL (none or empty): the placeholder image, if it exists.
  virtual void loadImage(const std::optional<std::string>& url, const std::optional<std::string>& placeholderImageName);
  /// Shows what arrived (none on failure) when it is the picture of `iconIdentifier`; a picture of
  /// another URL changes nothing and is answered with false.
  bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) override;
  /// A thin dark border and round corners.
  void awakeFromNib();

 private:
  std::shared_ptr<platform::ui::ActivityIndicatorView> iconRefresherView_;
};

}  // namespace brenvold
