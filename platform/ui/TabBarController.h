// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

/// A container that shows one of its controllers at a time, the selected one. Every listed
/// controller is a child; only the selected one's view is in the container's view and hears its
/// appearance. No tab bar is drawn: selection is made in code.
class TabBarController : public ViewController {
 public:
  using Controllers = std::vector<std::shared_ptr<ViewController>>;

  const Controllers& viewControllers() const { return controllers_; }
  /// Replaces the list; the first controller becomes selected (none for an empty list).
  void setViewControllers(Controllers controllers, bool animated = false);
  /// nullptr when nothing is selected.
  std::shared_ptr<ViewController> selectedViewController() const;
  /// Selects a listed controller; others are ignored.
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
  /// -1 when nothing is selected.
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  void select(int index, bool animated);
  void place();

  Controllers controllers_;
  int selected_ = -1;
};

}  // namespace platform::ui
