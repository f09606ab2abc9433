// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/login/ShortcutItemHelperHolder.h"
#include "platform/ui/ShortcutItem.h"

namespace brenvold {

class MenuViewController;
class ShellSession;

/// Keeps the quick action chosen on the home screen and carries it out on the side menu once
/// there is one. One per process: the delegate hands it to the login screen, the login screen to
/// the main container, which attaches its menu.
class ShortcutItemHelper {
 public:
  /// Over the session whose app list "Update all" installs from.
  explicit ShortcutItemHelper(std::shared_ptr<ShellSession> session);

  static constexpr const char* kApps = "com.kolvexa.shortcut.Apps";
  static constexpr const char* kUpdates = "com.kolvexa.shortcut.Updates";
  static constexpr const char* kUpdateAll = "com.kolvexa.shortcut.UpdateAll";
  static constexpr const char* kComplianceViewsActions = "com.kolvexa.shortcut.ComplianceViewsActions";
  /// Every type the helper carries out.
  static constexpr std::array<const char*, 4> kTypes{kApps, kUpdates, kUpdateAll, kComplianceViewsActions};

  /// The quick actions the application publishes: Apps, Updates, Update all, and compliance last
  /// on an enrolled device.
  static std::vector<platform::ui::ShortcutItem> publishedItems(bool deviceEnrolled);

  const std::optional<platform::ui::ShortcutItem>& shortcutItem() const { return shortcutItem_; }
  void setShortcutItem(std::optional<platform::ui::ShortcutItem> item) {
    shortcutItem_ = std::move(item);
    performedOn_.reset();
  }
  /// The menu of the main container on screen; none once that container is gone (logout).
  std::shared_ptr<MenuViewController> menuViewController() const { return menuViewController_.lock(); }
  void setMenuViewController(const std::shared_ptr<MenuViewController>& menu) { menuViewController_ = menu; }

  /// Carries out the kept action on the kept menu, once per menu. The action stays chosen until the
  /// next one is: it runs again on a new login's menu, but not when the same main container appears
  /// again (a screen it presented closing), where it would replace what the user opened since and
  /// install the updates a second time.
  void performCurrentAction();

 private:
  void updateAll(MenuViewController& menu);

  std::shared_ptr<ShellSession> session_;
  std::optional<platform::ui::ShortcutItem> shortcutItem_;
  // Weak: the helper outlives every session and must not keep a logged-out one's screens.
  std::weak_ptr<MenuViewController> menuViewController_;
  // The menu the kept action was carried out on; reset when another action is chosen.
  std::weak_ptr<MenuViewController> performedOn_;
};

}  // namespace brenvold
