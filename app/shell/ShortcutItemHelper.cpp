// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ShortcutItemHelper.h"

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ShellSession.h"
#include "app/shell/MenuViewController.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/LocalizableKey.h"

namespace brenvold {
namespace {

platform::ui::ShortcutItem quickAction(const char* type, const char* titleKey, const char* icon) {
  platform::ui::ShortcutItem item;
  item.type = type;
  // The title is looked up when the item is built, so an item already made keeps its text until
  // `publishedItems` is called again.
  item.localizedTitle = localizedStringForKey(titleKey);
  item.iconTemplateImageName = icon;
  return item;
}

}  // namespace

std::vector<platform::ui::ShortcutItem> ShortcutItemHelper::publishedItems(bool deviceEnrolled) {
  std::vector<platform::ui::ShortcutItem> items{
      quickAction(kApps, platform::localizableKey("Apps"), "MenuStoreActiveLight"),
      quickAction(kUpdates, platform::localizableKey("Updates"), "MenuUpdateActiveLight"),
      quickAction(kUpdateAll, platform::localizableKey("Update all"), "MenuUpdateActiveLight"),
  };
  if (deviceEnrolled) {
    items.push_back(
        quickAction(kComplianceViewsActions, platform::localizableKey("compliance"), "MenuComplianceBlack"));
  }
  return items;
}

ShortcutItemHelper::ShortcutItemHelper(std::shared_ptr<ShellSession> session) : session_(std::move(session)) {}

void ShortcutItemHelper::performCurrentAction() {
  const auto menu = menuViewController();
  // `performedOn_` is weak, so a destroyed menu locks to null and can never equal a new one, even
  // one at the same address. The null check on `menu` comes first because two nulls would
  // otherwise compare equal.
  if (!shortcutItem_ || !menu || performedOn_.lock() == menu) return;
  // Recorded before the action runs, so a nested call for the same menu returns at the check above
  // instead of installing twice. A type that matches no branch below is also marked as performed.
  performedOn_ = menu;
  const auto type = shortcutItem_->type;
  if (type == kApps) {
    menu->selectFirstItem();
  } else if (type == kUpdates) {
    menu->selectUpdateItem();
  } else if (type == kUpdateAll) {
    updateAll(*menu);
  } else if (type == kComplianceViewsActions) {
    menu->selectComplianceItem();
  }
}

void ShortcutItemHelper::updateAll(MenuViewController& menu) {
  // Comes before the list is checked, so the user lands on the updates even when there is nothing
  // to install.
  menu.selectUpdateItem();
  const auto list = session_->applicationList();
  if (!list || list->updateApplications().empty()) return;
  // A copy: installing and announcing may refill the list.
  const auto updates = list->updateApplications();
  session_->installApplications(updates);
  // Announced only after the whole batch was passed on for installation. Null entries go to
  // `installApplications` too but are skipped here.
  for (const auto& version : updates) {
    if (version) version->postActionTypeChanged();
  }
}

}  // namespace brenvold
