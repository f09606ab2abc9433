// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ShortcutItemHelper.h"

#include <gtest/gtest.h>

#include "app/shell/MenuViewController.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/ui/SlidingViewController.h"

namespace brenvold::testing {
namespace {

// Checks how a shortcut chosen on the home screen turns into a selected menu item. The fixture
// attaches one menu to both the sliding container and the helper; `choose` gives the helper an
// item, runs it and reads the menu's selection back as "section.row". Selections carry over from
// one step to the next within a test, so the order of the calls matters.
class ShortcutItemHelperTest : public ShellTest {
 protected:
  ShortcutItemHelperTest() {
    for (const char* storyboard : {"AppInventory", "Compliance", "Support"}) registerScreen(storyboard, storyboard);
    session->user = appstoreUser();
    enrol();
    MenuBuildInput input;
    input.showAppstore = input.showUpdatesView = input.isEnrolled = true;
    input.systemVersion = "17.0";
    menu = std::make_shared<MenuViewController>(session, input,
                                                std::make_shared<Configuration>(Configuration::Resources{}));
    container->setUnderLeftViewController(menu);
    helper.setMenuViewController(menu);
  }
  std::string choose(const char* type) {
    helper.setShortcutItem(platform::ui::ShortcutItem{type, type});
    helper.performCurrentAction();
    return std::to_string(menu->selectedSection()) + "." + std::to_string(menu->selectedRow());
  }

  std::shared_ptr<platform::ui::SlidingViewController> container =
      std::make_shared<platform::ui::SlidingViewController>();
  std::shared_ptr<MenuViewController> menu;
  ShortcutItemHelper helper{session};
};

TEST_F(ShortcutItemHelperTest, EachTypeChoosesItsItemAndUnknownTypesAreIgnored) {
  // This has to be the first choice: nothing is selected yet, so "-1.-1" shows that the unknown
  // type selected nothing.
  EXPECT_EQ(choose("com.example.Other"), "-1.-1");
  EXPECT_EQ(choose(ShortcutItemHelper::kComplianceViewsActions), "1.0");
  EXPECT_EQ(choose(ShortcutItemHelper::kUpdates), "0.1");
  EXPECT_EQ(choose(ShortcutItemHelper::kApps), "0.0");
  // `session->list` is null here. The step before left "0.0", so "0.1" proves that the selection
  // moved.
  EXPECT_EQ(choose(ShortcutItemHelper::kUpdateAll), "0.1") << "without an app list only the updates are shown";
  EXPECT_TRUE(session->installs.empty());

  ShortcutItemHelper withoutMenu{session};
  withoutMenu.setShortcutItem(platform::ui::ShortcutItem{ShortcutItemHelper::kApps, "Apps"});
  withoutMenu.performCurrentAction();
  EXPECT_TRUE(withoutMenu.shortcutItem()) << "waits for the menu";

  EXPECT_EQ(ShortcutItemHelper::publishedItems(false).size(), 3u);
  EXPECT_EQ(ShortcutItemHelper::publishedItems(true).back().type, ShortcutItemHelper::kComplianceViewsActions);
}

TEST_F(ShortcutItemHelperTest, TheChosenActionStaysAndRunsAgainOnTheNextMenuOnly) {
  choose(ShortcutItemHelper::kApps);
  // Stands for the user's own choice and moves from row 0 to row 1, so a repeated shortcut would
  // show as row 0.
  menu->selectUpdateItem();
  helper.performCurrentAction();
  EXPECT_EQ(menu->selectedRow(), 1) << "the main container appeared again: what the user chose since stays";
  // Setting the item again makes it run once more, even with the same type: the row goes from 1
  // back to 0.
  EXPECT_EQ(choose(ShortcutItemHelper::kApps), "0.0") << "chosen again on the home screen";

  // A new login's main container attaches its own menu.
  auto next = std::make_shared<MenuViewController>(session, MenuBuildInput::current(*session),
                                                   std::make_shared<Configuration>(Configuration::Resources{}));
  container->setUnderLeftViewController(next);
  helper.setMenuViewController(next);
  // Moves the new menu off the apps row first; otherwise the row 0 expected below could be there
  // without the shortcut having run.
  next->selectUpdateItem();
  helper.performCurrentAction();
  EXPECT_EQ(next->selectedSection(), 0);
  EXPECT_EQ(next->selectedRow(), 0);
  ASSERT_TRUE(helper.shortcutItem());
  EXPECT_EQ(helper.shortcutItem()->type, ShortcutItemHelper::kApps);
}

}  // namespace
}  // namespace brenvold::testing
