// SPDX-License-Identifier: Apache-2.0
#include "app/components/VisibleViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace brenvold {

// Walks from a window's root view controller down to the one on top, one step per loop pass.
// Navigation and tab bar controllers are asked for their current child, and other controllers for
// what they present. The walk ends at a controller that presents nothing.
std::shared_ptr<platform::ui::ViewController> visibleViewControllerForWindow(
    const std::shared_ptr<platform::ui::Window>& window) {
  return window ? topMostViewController(window->rootViewController()) : nullptr;
}

std::shared_ptr<platform::ui::ViewController> topMostViewController(
    std::shared_ptr<platform::ui::ViewController> from) {
  while (from) {
    if (auto* navigation = dynamic_cast<platform::ui::NavigationController*>(from.get())) {
      // The raw pointer stays valid here because `from` still owns the controller until the call
      // has returned.
      from = navigation->visibleViewController();
    } else if (auto* tabs = dynamic_cast<platform::ui::TabBarController*>(from.get())) {
      from = tabs->selectedViewController();
    } else if (auto presented = from->presentedViewController()) {
      from = std::move(presented);
    } else {
      return from;
    }
  }
  // Reached when the start or a step's result is null.
  return nullptr;
}

}  // namespace brenvold
