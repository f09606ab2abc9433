// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

/// A stack of controllers with a navigation bar; the top one is shown. Pushing and popping while
/// the navigation controller is on screen runs the appearance callbacks of the old and new top
/// (see ViewController). Popped controllers leave as children before their did-disappear.
class NavigationController : public ViewController {
 public:
  using Stack = std::vector<std::shared_ptr<ViewController>>;

  NavigationController();
  explicit NavigationController(const std::shared_ptr<ViewController>& root);
  /// With a bar of the caller's class (a subclass that lays out its items by hand).
  NavigationController(std::shared_ptr<NavigationBar> bar, const std::shared_ptr<ViewController>& root);

  const Stack& viewControllers() const { return stack_; }
  void setViewControllers(Stack controllers, bool animated = false);
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  /// nullptr when only the root is left.
  std::shared_ptr<ViewController> popViewController(bool animated);
  Stack popToRootViewController(bool animated);
  /// Pops down to `controller` when it is on the stack; returns the popped ones.
  Stack popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  /// What is on screen: a controller presented over this one, else the top.
  std::shared_ptr<ViewController> visibleViewController() const;

  const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return bar_->isHidden(); }
  void setNavigationBarHidden(bool hidden, bool animated = false) {
    (void)animated;
    bar_->setHidden(hidden);
  }
  /// The edge-swipe back gesture; playing it (`recognize(began)`) asks its delegate and pops.
  const std::shared_ptr<GestureRecognizer>& interactivePopGestureRecognizer() const { return popGesture_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
  StatusBarStyle preferredStatusBarStyle() const override;
  unsigned supportedInterfaceOrientations() const override;

 private:
  /// Replaces the stack, running the appearance callbacks when the top changes on screen.
  void transition(Stack stack, bool animated);
  void showTop();
  void refreshBar();

  Stack stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<GestureRecognizer> popGesture_;
};

}  // namespace platform::ui
