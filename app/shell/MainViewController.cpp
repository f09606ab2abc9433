// SPDX-License-Identifier: Apache-2.0
#include "app/shell/MainViewController.h"

#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ShellSession.h"
#include "app/shell/MenuViewController.h"
#include "app/shell/ShortcutItemHelper.h"
#include "app/support/DeviceUtility.h"
#include "platform/foundation/Log.h"

namespace brenvold {

namespace Orientation = platform::ui::InterfaceOrientationMask;

// Sets up the signed-in container as it appears. The first time, it builds the menu, puts it into
// the drawer and has it choose a starting row, which in turn fills the container's top view. Once
// on screen, it dismisses itself if the session is neither logged in nor enrolled.
MainViewController::MainViewController(std::shared_ptr<ShellSession> session) : session_(std::move(session)) {
  setEdgesForExtendedLayout(platform::ui::RectEdge::none);
}

void MainViewController::viewWillAppear(bool animated) {
  // The filled drawer marks the setup as done, so a return to this screen keeps the menu and its
  // chosen row.
  if (!underLeftViewController()) {
    auto menu = std::make_shared<MenuViewController>(session_);
    if (shortcutItemHelper_) shortcutItemHelper_->setMenuViewController(menu);
    // Comes before a row is chosen, because choosing looks up the enclosing container and sets no
    // top view when it finds none.
    setUnderLeftViewController(menu);
    const auto user = session_->userModel();
    const auto list = session_->applicationList();
    if (session_->isShared()) {
      menu->selectSharedDeviceItem();
    } else if (user && user->showUpdatesView() && list && list->updateCount() > 0) {
      menu->selectUpdateItem();
    } else {
      menu->selectFirstItem();
    }
  }
  SlidingViewController::viewWillAppear(animated);
  // Comes after the starting row is chosen, so that choice cannot replace what the quick action
  // opens.
  if (shortcutItemHelper_) shortcutItemHelper_->performCurrentAction();
}

void MainViewController::viewDidAppear(bool animated) {
  SlidingViewController::viewDidAppear(animated);
  if (!session_->isLoggedIn() && !session_->isEnrolled()) {
    platform::Log::info("MainViewController", "User is not loggedin -> dismiss controller");
    dismiss(true);
  }
}

unsigned MainViewController::supportedInterfaceOrientations() const {
  return DeviceUtility::runOnIPad() ? Orientation::all : Orientation::portrait;
}

bool MainViewController::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
  // Both values are bit masks: one shared bit is enough, and 0 is refused.
  return (supportedInterfaceOrientations() & orientation) != 0;
}

}  // namespace brenvold
