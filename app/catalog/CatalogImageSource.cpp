// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/CatalogImageSource.h"

namespace brenvold {

namespace {

// Main thread only, like the views that ask.
CatalogImageLoader& installedLoader() {
  static CatalogImageLoader loader;
  return loader;
}

}  // namespace

void setCatalogImageLoader(CatalogImageLoader loader) { installedLoader() = std::move(loader); }

platform::ui::ImagePtr loadCatalogImage(const std::string& url, std::weak_ptr<ImageLoadTarget> target) {
  const auto& loader = installedLoader();
  return loader ? loader(url, std::move(target)) : nullptr;
}

}  // namespace brenvold
