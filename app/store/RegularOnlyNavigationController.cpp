// SPDX-License-Identifier: Apache-2.0
#include "app/store/RegularOnlyNavigationController.h"

#include "platform/ui/Storyboard.h"

namespace brenvold {

// Swaps the whole navigation stack between two single screens as the horizontal size class
// changes. Loading the view and each trait change run updateViewControllers, which picks the first
// screen or the placeholder. Both are cached once found, so later changes bring back the same
// instances.
std::shared_ptr<platform::ui::ViewController> RegularOnlyNavigationController::originalViewController() {
  if (!original_ && !viewControllers().empty()) original_ = viewControllers().front();
  return original_;
}

std::shared_ptr<platform::ui::ViewController> RegularOnlyNavigationController::placeholderViewController() {
  if (!placeholder_) {
    auto board = storyboard();
    if (placeholderIdentifier_ && board) placeholder_ = board->instantiateViewController(*placeholderIdentifier_);
    if (placeholder_) {
      placeholder_->loadViewIfNeeded();
    } else {
      // The fallback is cached too, so an identifier set after this point no longer changes the
      // screen.
      placeholder_ = originalViewController();
    }
  }
  return placeholder_;
}

void RegularOnlyNavigationController::updateViewControllers() {
  if (traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::regular) {
    if (auto original = originalViewController()) setViewControllers({original}, false);
    return;
  }
  // Captures the first screen before the placeholder replaces the stack; otherwise a later return
  // to regular width could take the placeholder for it.
  originalViewController();
  if (presentedViewController()) dismiss(false);
  if (auto placeholder = placeholderViewController()) setViewControllers({placeholder}, false);
}

void RegularOnlyNavigationController::viewDidLoad() {
  BVBlackNavigationController::viewDidLoad();
  updateViewControllers();
}

void RegularOnlyNavigationController::traitCollectionDidChange(
    const std::optional<platform::ui::TraitCollection>& previous) {
  BVBlackNavigationController::traitCollectionDidChange(previous);
  updateViewControllers();
}

}  // namespace brenvold
