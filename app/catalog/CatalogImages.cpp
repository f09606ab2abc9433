// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/CatalogImages.h"

#include <memory>

#include "app/catalog/CatalogSession.h"
#include "app/config/Configuration.h"

namespace brenvold {

platform::ui::ImagePtr catalogImageNamed(const std::string& name) {
  if (auto image = platform::ui::Image::named(name)) return image;
  return std::make_shared<const platform::ui::Image>(name, platform::ui::Size{});
}

platform::ui::ImagePtr titleBarImageNamed(const std::string& name) {
  auto image = catalogImageNamed(name);
  const auto session = CatalogSession::instance();
  const auto configuration = session ? session->brandingConfiguration() : nullptr;
  if (!configuration) return image;
  return image->withTintColor(configuration->isLightTheme() ? configuration->tintColor() : configuration->titleColor());
}

}  // namespace brenvold
