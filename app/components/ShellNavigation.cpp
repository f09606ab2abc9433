// SPDX-License-Identifier: Apache-2.0
#include "app/components/ShellNavigation.h"

#include "app/components/ShellConfiguration.h"
#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/support/ViewControllerAdditions.h"

namespace brenvold {
namespace {
// Places custom views in the navigation bar, passes rotation and keyboard questions to the top
// controller, and tints the bar items of the dark variant. NavigationController hands this
// NavigationBar to the platform constructor, which is how its screens get the custom layout.
// BVBlackNavigationController derives from the platform class directly, so it inherits neither
// that constructor nor the forwarding.
constexpr double kBarEdgeInset = 7;
constexpr double kBarItemGap = 8;
}  // namespace

void NavigationBar::layoutSubviews() {
  platform::ui::NavigationBar::layoutSubviews();
  auto item = topItem();
  if (!item) return;
  double left = kBarEdgeInset;
  for (const auto& barItem : item->leftBarButtonItems()) {
    if (const auto& custom = barItem->customView()) {
      auto frame = custom->frame();
      frame.origin.x = left;
      custom->setFrame(frame);
      left += frame.width();
    }
    // The gap is added even for an item without a custom view. A first view 30 wide sits at x 7,
    // and the next starts at 7 + 30 + 8 = 45.
    left += kBarItemGap;
  }
  double right = bounds().width() - kBarEdgeInset;
  // Works inward, so the first item is the outermost. In a 320-point bar a view 40 wide gets x 320
  // - 7 - 40 = 273, and right ends at 265.
  for (const auto& barItem : item->rightBarButtonItems()) {
    if (const auto& custom = barItem->customView()) {
      auto frame = custom->frame();
      right -= frame.width();
      frame.origin.x = right;
      custom->setFrame(frame);
    }
    right -= kBarItemGap;
  }
  if (const auto& title = item->titleView()) {
    auto frame = title->frame();
    // The title takes the space that remains: left 45 and right 265 make it 220 wide. Its y and
    // height are kept.
    title->setFrame(platform::ui::Rect(left, frame.origin.y, right - left, frame.height()));
  }
}

NavigationController::NavigationController() : NavigationController(nullptr) {}

NavigationController::NavigationController(const std::shared_ptr<platform::ui::ViewController>& root)
    : platform::ui::NavigationController(std::make_shared<NavigationBar>(), root) {}

void NavigationController::loadView() {
  platform::ui::NavigationController::loadView();
  if (const auto& gesture = interactivePopGestureRecognizer()) {
    // shared_from_this needs the controller to be owned by a shared_ptr before its view loads.
    gesture->setDelegate(std::dynamic_pointer_cast<NavigationController>(shared_from_this()));
  }
}

unsigned NavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations()
             : platform::ui::NavigationController::supportedInterfaceOrientations();
}

bool NavigationController::shouldAutorotate() const {
  auto top = topViewController();
  return top ? top->shouldAutorotate() : platform::ui::NavigationController::shouldAutorotate();
}

bool NavigationController::disablesAutomaticKeyboardDismissal() const {
  auto top = topViewController();
  return top ? top->disablesAutomaticKeyboardDismissal() : true;
}

void BVBlackNavigationController::viewDidLoad() {
  platform::ui::NavigationController::viewDidLoad();
  auto configuration = shellConfiguration();
  navigationBar()->setTintColor(configuration ? configuration->navBarItemColor() : platform::Color::whiteColor());
}

platform::Color brenvoldNavbarBlackOpaque() { return colorWithRGBHex(0x3C3C3C); }

}  // namespace brenvold
