// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// A controller that resets its content itself when the side menu chooses it again.
class ContentResetting {
 public:
  virtual ~ContentResetting() = default;
  virtual void resetContentAnimated(bool animated) = 0;
};

/// Resets a controller's content: a `ContentResetting` controller does its own; a navigation
/// controller pops to its root and resets that; any other controller does nothing.
void resetContentAnimated(platform::ui::ViewController& controller, bool animated);

/// The navigation bar of the controller's navigation controller; nullptr without one.
std::shared_ptr<platform::ui::NavigationBar> navigationBarOf(const platform::ui::ViewController& controller);

/// The first image view at most 1 point high in `view`'s tree, depth first, `view` included.
std::shared_ptr<platform::ui::ImageView> findShadowImageWithUnder(const std::shared_ptr<platform::ui::View>& view);
/// Hides or shows the hairline under the navigation bar of the controller's navigation controller.
void setShadowImageInNavigationBarHidden(platform::ui::ViewController& controller, bool hidden);
void hideShadowImageInNavigationBar(platform::ui::ViewController& controller);
void showShadowImageInNavigationBar(platform::ui::ViewController& controller);

/// The nearest sliding container above `controller` (its parent first); nullptr when none.
std::shared_ptr<platform::ui::SlidingViewController> slidingViewController(
    const platform::ui::ViewController& controller);

}  // namespace brenvold
