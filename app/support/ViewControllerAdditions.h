// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class Configuration;

/// A controller that resets its content itself when the side menu chooses it again.
class ContentResetting {
 public:
  virtual ~ContentResetting() = default;
  virtual void resetContentAnimated(bool animated) = 0;
};

/// Resets a controller's content: a `ContentResetting` controller does its own; a navigation
/// controller pops to its root and resets that; any other controller does nothing.
void resetContentAnimated(platform::ui::ViewController& controller, bool animated);

/// The branding configuration of the session coordinator (nullptr before it has one).
std::shared_ptr<Configuration> shellConfiguration();
/// Makes `shellConfiguration()` answer `configuration` (nullopt: the coordinator's again).
void setShellConfigurationForTesting(std::optional<std::shared_ptr<Configuration>> configuration);

/// In the dark theme, when the controller's navigation bar has a bar tint colour: hides the bar's
/// hairline and adds a 29-point strip of that colour across the top of the controller's view.
/// Answers the strip, or nullptr when nothing was added.
std::shared_ptr<platform::ui::View> addTabBarForDarkTheme(platform::ui::ViewController& controller);
/// In the dark theme, when the controller has a navigation bar: hides its hairline and hangs a
/// 29-point strip of the bar's tint colour under the bar (the bar stops clipping). Answers the
/// strip, or nullptr.
std::shared_ptr<platform::ui::View> addTabBarForDarkThemeInNavigationBar(platform::ui::ViewController& controller);

/// The first image view at most 1 point high in `view`'s tree, depth first, `view` included.
std::shared_ptr<platform::ui::ImageView> findShadowImageWithUnder(const std::shared_ptr<platform::ui::View>& view);
/// Hides or shows the hairline under the navigation bar of the controller's navigation controller.
void setShadowImageInNavigationBarHidden(platform::ui::ViewController& controller, bool hidden);
void hideShadowImageInNavigationBar(platform::ui::ViewController& controller);
void showShadowImageInNavigationBar(platform::ui::ViewController& controller);

}  // namespace brenvold
