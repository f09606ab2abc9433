// SPDX-License-Identifier: Apache-2.0
#include "app/components/ShellConfiguration.h"

#include "app/config/Configuration.h"
#include "app/support/Installed.h"
#include "app/support/ViewControllerAdditions.h"
#include "platform/ui/NavigationBar.h"

namespace brenvold {
namespace {

// Holds the one installed branding configuration and builds the strips that extend a navigation
// bar's colour in the dark theme. darkTheme reads the configuration at the moment a strip is asked
// for, so a later change does not recolour a strip here. Each successful call adds a new strip and
// hands it back to the caller.
constexpr double kDarkThemeStripHeight = 29;

// An absent configuration counts as the dark theme, as a message to nothing answers NO.
bool darkTheme() {
  auto configuration = shellConfiguration();
  return !configuration || !configuration->isLightTheme();
}

}  // namespace

Installed<std::shared_ptr<Configuration>>& shellConfigurationSlot() {
  // Allocated once and never deleted, so the slot stays usable by code that runs while other
  // statics are being destroyed.
  static auto* slot = new Installed<std::shared_ptr<Configuration>>();
  return *slot;
}

std::shared_ptr<Configuration> shellConfiguration() { return shellConfigurationSlot().get(); }

void setShellConfiguration(std::shared_ptr<Configuration> configuration) {
  shellConfigurationSlot().set(std::move(configuration));
}

std::shared_ptr<platform::ui::View> addTabBarForDarkTheme(platform::ui::ViewController& controller) {
  auto bar = navigationBarOf(controller);
  // The checks come before the hairline is hidden, so a nullptr answer leaves the bar as it was.
  if (!darkTheme() || !bar || !bar->barTintColor()) return nullptr;
  hideShadowImageInNavigationBar(controller);
  auto view = controller.view();
  auto strip =
      std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, view->frame().width(), kDarkThemeStripHeight));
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
  // The strip lies below the bar's own bounds: under a bar 44 points high it covers y 44 to 73.
  // With clipping on it would not be seen.
  bar->setClipsToBounds(false);
  return strip;
}

}  // namespace brenvold
