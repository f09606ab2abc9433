// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/foundation/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

/// A navigation bar that places its top item's custom views itself: the left ones from x 7, the
/// right ones from the right edge less 7, 8 points apart, and the title view between the two.
class NavigationBar : public platform::ui::NavigationBar {
 public:
  void layoutSubviews() override;
};

/// A navigation controller that leaves rotation and keyboard dismissal to its top controller and
/// answers its own back-swipe gesture. Its bar is a `brenvold::NavigationBar`.
class NavigationController : public platform::ui::NavigationController, public platform::ui::GestureRecognizerDelegate {
 public:
  NavigationController();
  explicit NavigationController(const std::shared_ptr<platform::ui::ViewController>& root);

  void loadView() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  /// The top controller's answer; YES without one.
  bool disablesAutomaticKeyboardDismissal() const override;
};

/// The dark navigation controller: bar items in the configuration's `navBarItemColor` (white
/// without configuration).
class BVBlackNavigationController : public platform::ui::NavigationController {
 public:
  using platform::ui::NavigationController::NavigationController;
  void viewDidLoad() override;
};

/// The default dark bar colour, RGB 0x3C3C3C.
platform::Color brenvoldNavbarBlackOpaque();

}  // namespace brenvold
