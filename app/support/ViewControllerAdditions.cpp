// SPDX-License-Identifier: Apache-2.0
#include "app/support/ViewControllerAdditions.h"

#include "app/config/Configuration.h"
#include "app/session/DataManager.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {
namespace {

constexpr double kDarkThemeStripHeight = 29;

// An absent configuration counts as the dark theme, as a message to nothing answers NO.
bool darkTheme() {
  auto configuration = shellConfiguration();
  return !configuration || !configuration->isLightTheme();
}

std::shared_ptr<platform::ui::NavigationBar> navigationBarOf(const platform::ui::ViewController& controller) {
  auto navigation = controller.navigationController();
  return navigation ? navigation->navigationBar() : nullptr;
}

}  // namespace

void resetContentAnimated(platform::ui::ViewController& controller, bool animated) {
  if (auto* own = dynamic_cast<ContentResetting*>(&controller)) {
    own->resetContentAnimated(animated);
  } else if (auto* navigation = dynamic_cast<platform::ui::NavigationController*>(&controller)) {
    navigation->popToRootViewController(animated);
    if (auto top = navigation->topViewController()) resetContentAnimated(*top, animated);
  }
}

namespace {
std::optional<std::shared_ptr<Configuration>>& configurationReplacement() {
  static std::optional<std::shared_ptr<Configuration>> replacement;
  return replacement;
}
}  // namespace

void setShellConfigurationForTesting(std::optional<std::shared_ptr<Configuration>> configuration) {
  configurationReplacement() = std::move(configuration);
}

std::shared_ptr<Configuration> shellConfiguration() {
  if (configurationReplacement()) return *configurationReplacement();
  auto coordinator = DataManager::instance();
  return coordinator ? coordinator->configuration() : nullptr;
}

std::shared_ptr<platform::ui::View> addTabBarForDarkTheme(platform::ui::ViewController& controller) {
  auto bar = navigationBarOf(controller);
  if (!darkTheme() || !bar || !bar->barTintColor()) return nullptr;
  hideShadowImageInNavigationBar(controller);
  auto view = controller.view();
  auto strip = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, view->frame().width(), kDarkThemeStripHeight));
  strip->setBackgroundColor(bar->barTintColor());
  strip->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth);
  view->addSubview(strip);
  return strip;
}

std::shared_ptr<platform::ui::View> addTabBarForDarkThemeInNavigationBar(platform::ui::ViewController& controller) {
  auto bar = navigationBarOf(controller);
  if (!darkTheme() || !bar) return nullptr;
  hideShadowImageInNavigationBar(controller);
  auto strip = std::make_shared<platform::ui::View>(
      platform::ui::Rect(0, bar->frame().height(), controller.view()->frame().width(), kDarkThemeStripHeight));
  strip->setBackgroundColor(bar->barTintColor());
  strip->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth);
  bar->addSubview(strip);
  bar->setClipsToBounds(false);
  return strip;
}

std::shared_ptr<platform::ui::ImageView> findShadowImageWithUnder(const std::shared_ptr<platform::ui::View>& view) {
  if (!view) return nullptr;
  if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(view); image && image->bounds().height() <= 1) {
    return image;
  }
  for (const auto& subview : view->subviews()) {
    if (auto found = findShadowImageWithUnder(subview)) return found;
  }
  return nullptr;
}

void setShadowImageInNavigationBarHidden(platform::ui::ViewController& controller, bool hidden) {
  if (auto hairline = findShadowImageWithUnder(navigationBarOf(controller))) hairline->setHidden(hidden);
}

void hideShadowImageInNavigationBar(platform::ui::ViewController& controller) {
  setShadowImageInNavigationBarHidden(controller, true);
}

void showShadowImageInNavigationBar(platform::ui::ViewController& controller) {
  setShadowImageInNavigationBarHidden(controller, false);
}

}  // namespace brenvold
