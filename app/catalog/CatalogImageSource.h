// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Image.h"

namespace brenvold {

/// A view waiting for remote images.
class ImageLoadTarget {
 public:
  virtual ~ImageLoadTarget() = default;
  /// An image asked for earlier arrived (none when it could not be loaded). Answers whether it was
  /// shown: a reused view shows only the image of the URL it shows now.
  virtual bool imageLoaded(const platform::ui::ImagePtr& image, const std::string& url) = 0;
};

/// Where the catalogue's views get remote images (the application's image loader): the cached image
/// at once, or none and later `imageLoaded` on the target, on the main thread.
using CatalogImageLoader =
    std::function<platform::ui::ImagePtr(const std::string& url, std::weak_ptr<ImageLoadTarget> target)>;

/// Installs the loader (nullptr: none, every remote image stays missing).
void setCatalogImageLoader(CatalogImageLoader loader);
/// Asks the installed loader; none without one.
platform::ui::ImagePtr loadCatalogImage(const std::string& url, std::weak_ptr<ImageLoadTarget> target);

}  // namespace brenvold
