// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/CatalogImages.h"

#include <memory>

#include "app/config/Configuration.h"
#include "app/session/CatalogSession.h"

namespace brenvold {

// Supplies the catalogue's pictures: by name, on an icon button with a placeholder for a missing
// one, or tinted for the title bar, plus a framed white background. Named pictures come through
// catalogImageNamed, which never returns null, so its callers use the result unchecked.
platform::ui::ImagePtr catalogImageNamed(const std::string& name) {
  if (auto image = platform::ui::Image::named(name)) return image;
  return std::make_shared<const platform::ui::Image>(name, platform::ui::Size{});
}

void showListIcon(platform::ui::Button& button, const platform::ui::ImagePtr& image) {
  const auto shown = image ? image : catalogImageNamed("ic_list_noicon.png");
  // Both states are set because a disabled button, as in AppIconView, must show the icon too.
  button.setImage(shown, platform::ui::ControlState::normal);
  button.setImage(shown, platform::ui::ControlState::disabled);
}

std::shared_ptr<platform::ui::View> framedBackground() {
  auto background = std::make_shared<platform::ui::View>();
  background->setBackgroundColor(platform::Color::whiteColor());
  background->layer().borderColor = platform::Color::white(221 / 255.0);
  background->layer().borderWidth = 1;
  return background;
}

platform::ui::ImagePtr titleBarImageNamed(const std::string& name, const CatalogSession* session) {
  auto image = catalogImageNamed(name);
  const auto configuration = session ? session->brandingConfiguration() : nullptr;
  if (!configuration) return image;
  // A light theme takes the tint colour, any other the title colour; without a configuration the
  // picture stays untinted.
  return image->withTintColor(configuration->isLightTheme() ? configuration->tintColor() : configuration->titleColor());
}

}  // namespace brenvold
