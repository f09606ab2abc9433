// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <fstream>

#include "app/session/SessionNotifications.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/shell/MainViewController.h"
#include "app/shell/MenuSectionHeader.h"
#include "app/shell/MenuTableCell.h"
#include "app/shell/MenuViewController.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

using platform::ui::IndexPath;

// The cast to unsigned char matters because std::toupper is undefined for negative values, which a
// plain char holds for the bytes of non-ASCII letters on platforms where char is signed.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
// Section titles reach describe() already in capitals ("Demo School" comes out as "DEMO SCHOOL"),
// so the localized titles are raised the same way before they are compared.
std::string header(const char* key) { return upper(localizedStringForKey(key)); }

/// "TITLE: target, target | ..." with "-" for a section without header; a target is the
/// storyboard (with its list mode when it has one) or the posted command.
std::string describe(const MainMenu& menu) {
  std::string text;
  for (const auto& section : menu.sections) {
    if (!text.empty()) text += " | ";
    // A title counts only when it is set, not empty and heads at least one item. An organization
    // without store items therefore gives "-:" and not "DEMO SCHOOL:".
    const bool titled = section->title() && !section->title()->empty() && !section->items().empty();
    text += (titled ? *section->title() : "-") + ":";
    for (const auto& item : section->items()) {
      // The storyboard wins over the command, and "?" marks an item with neither, so such an item
      // breaks the comparison visibly. A list mode of 0 adds no suffix; the store search, for
      // example, reads "AppInventory/8".
      text += " " + item->storyboardName().value_or(item->notifyCommand().value_or("?"));
      if (item->countListType() != 0) text += "/" + std::to_string(item->countListType());
    }
  }
  return text;
}

/// A list screen that records the list mode the menu hands it.
class ListScreen : public TestScreen, public MenuListModeScreen {
 public:
  using TestScreen::TestScreen;
  void setCountListType(CountListType type) override { listMode = type; }
  // Starts at -1, which stands for "the menu handed over no mode", so a test can tell a forgotten
  // hand-over from a real one.
  CountListType listMode = -1;
};

class MenuTest : public ShellTest {
 protected:
  // "Imprint" is deliberately absent from the registered storyboards:
  // ChoosingShowsKeepsAndResetsScreens taps that item to reach the path for a screen that cannot
  // be made. Registering it here would break that test.
  MenuTest() {
    for (const char* storyboard :
         {"Manage Lessons", "Shared Device", "Compliance", "Brenvold Files", "Faq", "Support"}) {
      registerScreen(storyboard, storyboard);
    }
    registerScreen("Camera", "Camera", false);
    // The scene makes a new navigation controller on each call, so comparing pointers tells a
    // screen the menu kept from one it made again.
    platform::ui::Storyboard::registerInitialScene("AppInventory", [] {
      return std::make_shared<platform::ui::NavigationController>(std::make_shared<ListScreen>("AppInventory"));
    });
  }
  // Passing nullopt for both names gives the input of a session without an authorization. The
  // system version is set to one that offers the camera; a case that needs an older system
  // overwrites it.
  MenuBuildInput person(std::optional<std::string> organization = "Demo School",
                        std::optional<std::string> user = "Emma Employee") {
    MenuBuildInput input;
    input.organizationName = std::move(organization);
    input.userFullName = std::move(user);
    input.systemVersion = "17.0";
    return input;
  }
  /// A menu in the drawer of a sliding container.
  std::shared_ptr<MenuViewController> menuIn(const MenuBuildInput& input) {
    // The menu goes into whatever container the fixture holds at this moment, so a test that wants
    // a fresh container has to replace it before calling this.
    auto menu = std::make_shared<MenuViewController>(session, input, configuration);
    container->setUnderLeftViewController(menu);
    return menu;
  }
  std::string shown() const { return screenName(container->topViewController()); }
  // Looks at the first screen of the navigation stack, not the visible one, so a pushed detail
  // screen does not hide the list. Anything that is not a navigation controller starting with a
  // ListScreen gives -1.
  CountListType listMode() const {
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(container->topViewController());
    auto list = navigation ? std::dynamic_pointer_cast<ListScreen>(navigation->viewControllers().front()) : nullptr;
    return list ? list->listMode : -1;
  }

  std::shared_ptr<Configuration> configuration = std::make_shared<Configuration>(Configuration::Resources{});
  std::shared_ptr<platform::ui::SlidingViewController> container =
      std::make_shared<platform::ui::SlidingViewController>();
};

// Compares whole menus as text, so an extra, missing or reordered item fails a case just as a
// wrong section title does.
TEST_F(MenuTest, TheMenuFollowsRightsDeviceStateAndConfiguration) {
  struct Case {
    const char* name;
    std::function<void(MenuBuildInput&)> set;
    std::string expected;
  };
  // Shared by the cases without questions. With a faqCount above zero "Faq" comes first in this
  // section, so that case spells its ending out.
  const std::string support = " | " + header("Support") + ": Support Imprint";
  // Two rules show only when cases are compared. Enrolment replaces the logout under the user's
  // name with "Compliance", while a shared device has its logout in its own section even when
  // enrolled. The camera joins the files section if there is one and otherwise follows the logout
  // under the user's name.
  const Case cases[] = {
      {"store search only", [](auto& in) { in.allowAppstoreSearch = true; },
       "DEMO SCHOOL: AppInventory/8 | EMMA EMPLOYEE: BrenvoldLogout" + support},
      {"no rights, files and camera", [](auto& in) { in.hasFilesStoryboard = in.hasCameraStoryboard = true; },
       "-: | EMMA EMPLOYEE: BrenvoldLogout | " + header("Brenvold Files") + ": Brenvold Files Camera" + support},
      {"camera without files", [](auto& in) { in.hasCameraStoryboard = true; },
       "-: | EMMA EMPLOYEE: BrenvoldLogout Camera" + support},
      {"files but a system too old for the camera",
       [](auto& in) {
         in.hasFilesStoryboard = in.hasCameraStoryboard = true;
         in.systemVersion = "12.4";
       },
       "-: | EMMA EMPLOYEE: BrenvoldLogout | " + header("Brenvold Files") + ": Brenvold Files" + support},
      {"enrolled store user with questions",
       [](auto& in) {
         in.showAppstore = in.showUpdatesView = in.isEnrolled = true;
         in.faqCount = 2;
       },
       "DEMO SCHOOL: AppInventory/2 AppInventory/5 | EMMA EMPLOYEE: Compliance | " + header("Support") +
           ": Faq Support Imprint"},
      {"reviewer on a shared device, teacher",
       [](auto& in) { in.allowReviewView = in.isShared = in.showTeacherView = in.isEnrolled = true; },
       header("Education") + ": Manage Lessons | " + header("Brenvold Shared Device") +
           ": Shared Device BrenvoldLogout | DEMO SCHOOL: AppInventory/2 | EMMA EMPLOYEE: Compliance" + support},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh input, so no right or flag carries over from the case before.
    auto input = person();
    c.set(input);
    EXPECT_EQ(describe(MainMenu::build(input, *configuration)), c.expected);
  }

  auto input = person(std::nullopt, std::nullopt);
  input.showAppstore = input.showUpdatesView = input.isEnrolled = input.isShared = true;
  const auto menu = MainMenu::build(input, *configuration);
  EXPECT_EQ(describe(menu), header("Brenvold Shared Device") +
                                ": Shared Device BrenvoldLogout | -: AppInventory/2 "
                                "AppInventory/5 | -: Compliance" +
                                support)
      << "without an authorization the two sections show without headers";
  // The stored paths must follow the sections actually built. Here the shared device section is 0,
  // the store section 1 and the user's section 2, so the updates, second in the store section, are
  // at (1, 1).
  EXPECT_EQ(menu.sharedDeviceItemIndexPath, IndexPath(0, 0));
  EXPECT_EQ(menu.updateItemIndexPath, IndexPath(1, 1));
  EXPECT_EQ(menu.complianceItemIndexPath, IndexPath(2, 0));
}

// In the camera case the user's section holds the logout first and "Camera" second; selecting must
// pass over the logout, which only posts a command and has no screen to show.
TEST_F(MenuTest, TheFirstItemSkipsCommands) {
  struct Case {
    const char* name;
    std::function<void(MenuBuildInput&)> set;
    const char* first;
  };
  const Case cases[] = {
      {"files",
       [](auto& in) {
         in.hasFilesStoryboard = in.hasCameraStoryboard = true;
         in.faqCount = 1;
       },
       "Brenvold Files"},
      {"camera",
       [](auto& in) {
         in.hasCameraStoryboard = true;
         in.faqCount = 1;
       },
       "Camera"},
      {"questions", [](auto& in) { in.faqCount = 1; }, "Faq"},
      {"nothing else", [](auto&) {}, "Support"},
      {"store search", [](auto& in) { in.allowAppstoreSearch = true; }, "AppInventory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto input = person();
    c.set(input);
    // A new container per case keeps shown() from reading the screen a previous case left on top.
    container = std::make_shared<platform::ui::SlidingViewController>();
    auto menu = menuIn(input);
    menu->selectFirstItem();
    EXPECT_EQ(shown(), c.first);
  }
  // Reads the container of the last case, so "store search" has to stay at the end of the table.
  EXPECT_EQ(listMode(), CountListTypes::publicAppRequests);
}

// The steps build on one another: each starts from the screen and selection the previous one left.
// The rows are (0, 0) all apps, (0, 1) updates, (1, 0) logout, (2, 0) support and (2, 1) imprint.
TEST_F(MenuTest, ChoosingShowsKeepsAndResetsScreens) {
  auto input = person();
  input.showAppstore = input.showUpdatesView = true;
  auto menu = menuIn(input);
  menu->loadViewIfNeeded();
  auto& table = *menu->tableView();
  // Counted from before the first tap, so a logout posted by one of the store rows would also make
  // the count differ from 1.
  int logouts = 0;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      constBrenvoldLogoutNotification, nullptr, [&](const platform::Notification&) { ++logouts; });

  auto heading = std::dynamic_pointer_cast<MenuSectionHeader>(menu->viewForHeaderInSection(table, 0));
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->textLabel()->text(), "DEMO SCHOOL");
  EXPECT_EQ(menu->viewForHeaderInSection(table, 0), heading) << "made once per section";

  ASSERT_TRUE(table.tapRow(IndexPath(0, 1)));
  EXPECT_EQ(shown(), "AppInventory");
  EXPECT_EQ(listMode(), CountListTypes::updates);
  auto updates = std::dynamic_pointer_cast<platform::ui::NavigationController>(container->topViewController());
  // The container's own pan recognizer has to be on the shown screen's view, so that a drag
  // starting on that screen reaches the container.
  const auto& views = updates->view()->gestureRecognizers();
  EXPECT_NE(std::find(views.begin(), views.end(), container->panGesture()), views.end());

  // Deeper in the updates, drawer open: choosing the updates again returns to their first screen.
  updates->pushViewController(std::make_shared<TestScreen>("Details"), false);
  container->anchorTopViewToRight(false);
  table.tapRow(IndexPath(0, 1));
  // Both checks are needed: a newly made navigation controller would also have one screen, and
  // only the same pointer proves that the existing stack was popped.
  EXPECT_EQ(container->topViewController(), updates);
  EXPECT_EQ(updates->viewControllers().size(), 1u);
  EXPECT_EQ(container->currentTopViewPosition(), platform::ui::SlidingViewController::TopViewPosition::centered);

  // Another item has a screen of its own; coming back finds the kept one.
  table.tapRow(IndexPath(0, 0));
  EXPECT_EQ(listMode(), CountListTypes::allApps);
  EXPECT_NE(container->topViewController(), updates);
  table.tapRow(IndexPath(0, 1));
  EXPECT_EQ(container->topViewController(), updates);

  // Logout posts its command and changes nothing on screen.
  table.tapRow(IndexPath(1, 0));
  EXPECT_EQ(logouts, 1);
  EXPECT_EQ(container->topViewController(), updates);
  // The tap was on (1, 0), yet the selection stays at (0, 1): a command row must not replace the
  // selection that belongs to the screen still shown.
  EXPECT_EQ(menu->selectedSection(), 0);
  EXPECT_EQ(menu->selectedRow(), 1);

  // A screen that is not there is logged and nothing changes.
  table.tapRow(IndexPath(2, 1));
  EXPECT_TRUE(logged("No screen in storyboard \"Imprint\""));
  EXPECT_EQ(container->topViewController(), updates);
  EXPECT_EQ(menu->selectedRow(), 1);
}

TEST_F(MenuTest, TheSelectionComesBackAFifthOfASecondAfterTheAppListLoaded) {
  auto input = person();
  input.showAppstore = true;
  auto menu = menuIn(input);
  menu->selectFirstItem();
  ASSERT_EQ(menu->tableView()->indexPathForSelectedRow(), IndexPath(0, 0));

  platform::NotificationCenter::defaultCenter().post(ApplicationListModel::kApplicationListLoadedNotification);
  EXPECT_FALSE(menu->tableView()->indexPathForSelectedRow()) << "the reload clears it";
  // The two steps bracket the delay: at 0.09 seconds the row is still unselected, and at 0.09 +
  // 0.02 = 0.11 seconds it is selected again.
  platform::RunLoop::main().advance(platform::Seconds(0.09));
  EXPECT_FALSE(menu->tableView()->indexPathForSelectedRow());
  platform::RunLoop::main().advance(platform::Seconds(0.02));
  EXPECT_EQ(menu->tableView()->indexPathForSelectedRow(), IndexPath(0, 0));
  EXPECT_EQ(shown(), "AppInventory") << "re-selecting does not choose again";
}

TEST_F(MenuTest, BadgesCountTheAppListByListType) {
  auto catalog = catalogtest::makeFakeSession();
  // Both apps have a released version, which gives the 2 expected for all apps. The second,
  // unreleased version of Notes does not make it count twice.
  session->list = ApplicationListModel::initWithJson(nlohmann::json::parse(R"({"results":[
      {"uuid":"maps","type":"NATIVE","versions":[{"uuid":"m1","releaseStatus":"RELEASE","name":"Maps"}]},
      {"uuid":"notes","type":"NATIVE","versions":[{"uuid":"n1","releaseStatus":"RELEASE","name":"Notes"},
                                                 {"uuid":"n2","releaseStatus":"DEVELOPMENT","name":"Notes"}]}]})"),
                                                     catalog);
  // Only n1 gets a detection, and it has to be in place before validateActionTypes() runs; the one
  // expected update comes from it.
  catalog->detections["n1"] = {true, 1, "0.9", std::nullopt};
  session->list->validateActionTypes();
  auto input = person();
  input.showAppstore = input.showUpdatesView = input.allowAppstoreSearch = true;
  auto menu = menuIn(input);
  menu->loadViewIfNeeded();
  auto& table = *menu->tableView();

  // Asks the menu for the cell on each call instead of reading one already in the table, so the
  // check after the list is dropped sees the current state without a reload.
  const auto badge = [&](IndexPath path) -> std::string {
    auto cell = std::dynamic_pointer_cast<MenuTableCell>(menu->cellForRowAt(table, path));
    return cell->badgeView()->isHidden() ? "hidden" : cell->countLabel()->text().value_or("");
  };
  EXPECT_EQ(badge(IndexPath(0, 0)), "2");       // released apps
  EXPECT_EQ(badge(IndexPath(0, 1)), "1");       // updates
  EXPECT_EQ(badge(IndexPath(0, 2)), "hidden");  // requests never count
  EXPECT_EQ(badge(IndexPath(1, 0)), "hidden");  // logout

  session->list.reset();
  EXPECT_EQ(badge(IndexPath(0, 0)), "hidden") << "no list, no counts";

  // A badge text shows whatever the count; the badge is as wide as its text plus 18 and ends at 250.
  auto item = MainMenuItem::itemWithNotifyCommand("X", "ic", "Twelve");
  item->setBadgeText("12");
  auto cell = std::make_shared<MenuTableCell>("MenuTableCell", true, platform::Color::whiteColor(), session);
  cell->setFrame(platform::ui::Rect(0, 0, 270, 44));
  cell->setMenuItem(item);
  cell->layoutIfNeeded();
  // Measured from the label itself, so the test does not depend on font metrics. If the text were
  // 14 wide, the badge would be 14 + 18 = 32 wide and start at 250 - 32 = 218.
  const double width = cell->countLabel()->sizeThatFits(cell->countLabel()->bounds().size).width + 18;
  // Guards the next check: a label that measured zero would otherwise let an empty badge pass.
  EXPECT_GT(width, 18);
  EXPECT_EQ(cell->badgeView()->frame(), platform::ui::Rect(250 - width, 12, width, 19));
  EXPECT_EQ(cell->countLabel()->text(), "12");
}

TEST_F(MenuTest, IconsAndSelectedColoursFollowTheTheme) {
  // Registering the plain names decides the outcome: "ic_plain" has images under them and gets no
  // theme suffix, whereas "ic_themed" has none registered and gets "_light" or "_black".
  platform::ui::Image::registerNamed("ic_plain.png", {24, 24});
  platform::ui::Image::registerNamed("ic_plain_active.png", {24, 24});
  EXPECT_EQ(MenuTableCell::iconFileName("ic_plain", false), "ic_plain.png");
  EXPECT_EQ(MenuTableCell::activeIconFileName("ic_plain", false), "ic_plain_active.png");
  EXPECT_EQ(MenuTableCell::iconFileName("ic_themed", true), "ic_themed_light.png");
  EXPECT_EQ(MenuTableCell::iconFileName("ic_themed", false), "ic_themed_black.png");
  EXPECT_EQ(MenuTableCell::activeIconFileName("ic_themed", true), "ic_themed_active_light.png");
  EXPECT_EQ(MenuTableCell::activeIconFileName("ic_themed", false), "ic_themed_active_black.png");

  // The selection colour's brightness picks the theme: 0.9 counts as light and gets dark text
  // (32/255, about 0.13), 0.2 counts as dark and gets light text (240/255, about 0.94).
  const MenuTableCell lightSelection("c", false, platform::Color::white(0.9), session);
  const MenuTableCell darkSelection("c", false, platform::Color::white(0.2), session);
  EXPECT_TRUE(lightSelection.selectedLightTheme());
  EXPECT_FALSE(darkSelection.selectedLightTheme());
  EXPECT_EQ(lightSelection.textLabel()->highlightedTextColor(), platform::Color::white(32 / 255.0));
  EXPECT_EQ(darkSelection.countLabel()->highlightedTextColor(), platform::Color::white(240 / 255.0));
}

TEST_F(MenuTest, TheFooterShowsTheBuildAndTheProgramsDay) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("menu-footer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Info.json") << R"({"CFBundleVersion": "77"})";
  std::ofstream(folder / "program") << "x";
  auto bundle = std::make_shared<platform::Bundle>(folder);
  bundle->setExecutablePath(folder / "program");
  // Set after the file is written, since writing would renew the date. The value is exactly
  // midnight UTC, so formatting it in a zone west of UTC would give 2026-01-01.
  platform::FileManager::defaultManager().setModificationDate(
      folder / "program", platform::FileManager::Clock::time_point{std::chrono::seconds{1767312000}});  // 2026-01-02
  platform::Bundle::setMainForTesting(bundle);

  auto menu = menuIn(person());
  // The container appears with the drawer closed, and loading the menu's view on top of that must
  // still leave the label empty; only opening the drawer fills it.
  container->beginAppearanceTransition(true, false);
  container->endAppearanceTransition();
  menu->loadViewIfNeeded();
  EXPECT_FALSE(menu->versionLabel()->text()) << "formatted when the menu shows, not behind the first screen";
  container->anchorTopViewToRight(false);
  EXPECT_EQ(menu->versionLabel()->text(), "77 (2026-01-02)");
  // The main bundle is shared by the whole process, so it is reset before its folder goes. The
  // checks above are EXPECTs, which let the test reach this clean-up even when one fails.
  platform::Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvold::testing
