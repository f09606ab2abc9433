// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/SlidingViewController.h"

namespace brenvold {

class ShellSession;
class ShortcutItemHelper;

/// The signed-in root of the application: a sliding container whose top view shows the chosen
/// screen and whose drawer holds the side menu. The login screen pushes it onto the root
/// navigation controller.
class MainViewController : public platform::ui::SlidingViewController {
 public:
  /// The signed-in screens of `session`.
  explicit MainViewController(std::shared_ptr<ShellSession> session);

  const std::shared_ptr<ShortcutItemHelper>& shortcutItemHelper() const { return shortcutItemHelper_; }
  void setShortcutItemHelper(std::shared_ptr<ShortcutItemHelper> helper) { shortcutItemHelper_ = std::move(helper); }

  /// The first time: builds the menu, installs it as the drawer and chooses the first screen.
  /// Every time: carries out a pending quick action.
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const;

 private:
  std::shared_ptr<ShellSession> session_;
  std::shared_ptr<ShortcutItemHelper> shortcutItemHelper_;
};

}  // namespace brenvold
