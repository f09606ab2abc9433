// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// What the session asks of the application's delegate: the way back to the login screen. The
/// application's own delegate implements it next to `platform::ui::ApplicationDelegate`; the
/// session reaches it through the application object's delegate.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  /// Replaces the whole navigation stack by a fresh login screen.
  virtual void reloadControllerAnimated(bool animated) = 0;
  virtual void popToRootViewControllerAnimated(bool animated) = 0;
};

/// The login screen. A logout while it is on screen leaves it there instead of rebuilding it.
class LoginScreen {
 public:
  virtual ~LoginScreen() = default;
};

/// The application object's delegate as this protocol, or nullptr when it is another kind.
ApplicationDelegate* appDelegate();

}  // namespace brenvold
