// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/login/ShortcutItemHelperHolder.h"
#include "platform/ui/ShortcutItem.h"

namespace brenvold {

class MenuViewController;

/// Keeps the quick action chosen on the home screen and carries it out on the side menu once
/// there is one. One per process: the delegate hands it to the login screen, the login screen to
/// the main container, which attaches its menu.
class ShortcutItemHelper {
 public:
  static constexpr const char* kApps = "com.kolvexa.shortcut.Apps";
  static constexpr const char* kUpdates = "com.kolvexa.shortcut.Updates";
  static constexpr const char* kUpdateAll = "com.kolvexa.shortcut.UpdateAll";
  static constexpr const char* kComplianceViewsActions = "com.kolvexa.shortcut.ComplianceViewsActions";

  /// The quick actions the application publishes: Apps, Updates, Update all, and compliance last
  /// on an enrolled device.
  static std::vector<platform::ui::ShortcutItem> publishedItems(bool deviceEnrolled);

  const std::optional<platform::ui::ShortcutItem>& shortcutItem() const { return shortcutItem_; }
  void setShortcutItem(std::optional<platform::ui::ShortcutItem> item) { shortcutItem_ = std::move(item); }
  /// The menu of the main container on screen; none once that container is gone (logout).
  std::shared_ptr<MenuViewController> menuViewController() const { return menuViewController_.lock(); }
  void setMenuViewController(const std::shared_ptr<MenuViewController>& menu) { menuViewController_ = menu; }

  /// Carries out the kept action on the kept menu. An action runs once: it is dropped after it ran
  /// on a menu, and kept while there is no menu yet (chosen at the login screen). Run again at each
  /// appearance and login, "Update all" would queue installs nobody chose then, and one session's
  /// choice would pick the screen of the next login (on a shared device, another user's).
  void performCurrentAction();

 private:
  void updateAll(MenuViewController& menu);

  std::optional<platform::ui::ShortcutItem> shortcutItem_;
  // Weak: the helper outlives every session and must not keep a logged-out one's screens.
  std::weak_ptr<MenuViewController> menuViewController_;
};

}  // namespace brenvold
