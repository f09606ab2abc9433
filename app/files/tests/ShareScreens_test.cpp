// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>

#include "app/files/CheckViewController.h"
#include "app/files/ConfigureSingleSignOnCell.h"
#include "app/files/ConnectionCheckResultDetailController.h"
#include "app/files/DetailTableViewController.h"
#include "app/files/FilesScenes.h"
#include "app/files/FilesSingleSignOnViewController.h"
#include "app/files/ServerTableViewCell.h"
#include "app/files/tests/FilesTestSupport.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::BrenvoldShare;
using brenvoldkit::ShareProtocol;
using platform::ui::IndexPath;
using platform::ui::TableViewCell;
using Kind = ShareConnectionError::Kind;

/// The shares list as the side menu opens it, in a window, on the fake share manager.
class ShareScreensTest : public FilesTest {
 protected:
  // The lambda reads manager each time it is called, not at registration, and it captures this. It
  // must therefore not run after the fixture is gone, which is why TearDown resets the storyboard
  // once more. The scenes are registered last, after the storyboard's own reset.
  void SetUp() override {
    FilesTest::SetUp();
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    platform::ui::Image::resetCatalogForTesting();
    registerFilesScenes([this] { return manager; });
  }

  // The window goes first and the loop then runs dry, so that work still queued finishes while the
  // objects of the base fixture exist. Only window is released here; navigation and list live
  // until the fixture object itself is destroyed.
  void TearDown() override {
    window.reset();
    platform::RunLoop::main().runUntilIdle();
    platform::ui::Storyboard::resetForTesting();
    FilesTest::TearDown();
  }

  // A failed ASSERT in here leaves this helper, not the calling test, which then goes on with list
  // or window still empty. Answers and shares that the first appearance is to show must be set
  // before the call.
  void open() {
    navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        platform::ui::Storyboard::storyboardWithName("Brenvold Files")->instantiateInitialViewController());
    ASSERT_TRUE(navigation);
    list = std::dynamic_pointer_cast<CheckViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Appearing may queue work on the main loop; it is run here so that a test looks at a settled
    // screen right after open().
    pump();
  }

  // Runs what is due now but does not move the clock. Whatever waits for a delay, such as the end
  // of a refresh, needs advance() as well.
  static void pump() { platform::RunLoop::main().runUntilIdle(); }
  /// The checks answer, and the listeners hear of it a second later.
  void settleChecks() {
    // The order matters: the answers have to arrive first, as their delayed notice starts from
    // them. Moving the clock by 1.1 seconds then passes the one-second delay with a little to
    // spare.
    pump();
    platform::RunLoop::main().advance(platform::Seconds(1.1));
  }

  // Renders the whole window, so a search that finds nothing shows that the text stands in no
  // label of any visible part, not just in the row under test.
  std::string screen() const { return platform::ui::ScreenText::render(*window); }
  // Commands count sections and rows from one, while IndexPath counts from zero: "select 2.1" is
  // IndexPath(1, 0) and "delete 1.3" is IndexPath(0, 2). The result tells whether the command
  // could be carried out; its printed output is dropped.
  bool driver(const std::string& command) {
    std::ostringstream out;
    return platform::ui::InputDriver(out).execute(command);
  }

  // Counts from zero, unlike the driver, so row(1, 0) is the driver's cell 2.1. Tests ask again
  // after a change instead of relying on a cell they fetched earlier.
  std::shared_ptr<TableViewCell> row(int section, int item) {
    return list->tableView()->cellForRow(IndexPath(section, item));
  }

  // Gives null when the top screen is of another type, so the cast also checks where a command has
  // led. Look at the pointer before using it.
  template <class Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(navigation->topViewController());
  }

  // Addresses count from one: the share at row 0 ends in /dav/1. The final pump lets the checks
  // run, so an entry in checker->results for one of these addresses must be set before this call.
  // The clock is not moved, so delayed notices are still to come.
  void addUserShares(int count) {
    for (int i = 0; i < count; ++i) {
      auto share = userShare("https://files.test/dav/" + std::to_string(i + 1), "ann");
      share->setNewPassword("pw");
      manager->addOrUpdate(share, nullptr);
    }
    pump();
  }

  // All three are empty until open() has run, and screen(), top() and row() dereference them
  // without a check. Holding list here also keeps it at hand while another screen is pushed on top
  // of it.
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<CheckViewController> list;
};

TEST_F(ShareScreensTest, AnEmptyListOffersTheAddRowAndTheSingleSignOnRow) {
  open();
  auto table = list->tableView();
  EXPECT_EQ(table->numberOfRows(CheckViewController::kSharesSection), 0);
  // An absent header is nullopt, not an empty string. The shares section gets its header only with
  // shares in it, as the next test shows with five.
  EXPECT_EQ(list->titleForHeaderInSection(*table, 0), std::nullopt);
  EXPECT_EQ(list->titleForFooterInSection(*table, 1), std::nullopt);
  EXPECT_EQ(list->titleForHeaderInSection(*table, 2), "Single Sign On");
  EXPECT_EQ(list->titleForFooterInSection(*table, 2), "Enable Single Sign On with the current Brenvold user");
  EXPECT_EQ(list->title(), "Shares");
  EXPECT_EQ(row(1, 0)->textLabel()->text(), "Add New Share...");
  EXPECT_TRUE(row(1, 0)->textLabel()->isEnabled());
  EXPECT_EQ(row(1, 0)->accessoryType(), TableViewCell::AccessoryType::disclosureIndicator);
  // The cast is part of the check: section 2 has to deliver this cell type, or the status below
  // could not be read.
  auto sso = std::dynamic_pointer_cast<ConfigureSingleSignOnCell>(row(2, 0));
  ASSERT_TRUE(sso);
  EXPECT_EQ(sso->configurationStatus(), ConfigureSingleSignOnCell::ConfigurationStatus::notConfigured);
  EXPECT_EQ(sso->titleLabel()->text(), "Configure Single Sign On");
  EXPECT_EQ(*sso->statusImageView()->image()->name(), "connectedFalse");
  EXPECT_TRUE(list->editButtonItem()->isEnabled());
  // Compares the pointers: the bar has to carry the list's own edit button, so that enabling or
  // disabling that one object shows on screen.
  EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), list->editButtonItem());
}

TEST_F(ShareScreensTest, FiveUserSharesFillTheListAndTheirRowsShowPathAndCheck) {
  // Set before the shares are added, because adding them runs the checks. Only the second address
  // has an entry; the others take the checker's default answer, which counts as success.
  checker->results.insert_or_assign("https://files.test/dav/2",
                                    ShareCheckResult(ShareConnectionError{Kind::shareConfigurationInvalid}));
  // Five is the maximum: with five shares the add row is locked, and with four, after the deletion
  // below, it is open again.
  addUserShares(5);
  open();
  auto table = list->tableView();
  EXPECT_EQ(list->titleForHeaderInSection(*table, 0), "Shares");
  auto first = std::dynamic_pointer_cast<ServerTableViewCell>(row(0, 0));
  auto second = std::dynamic_pointer_cast<ServerTableViewCell>(row(0, 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->serverURL()->text(), "https://files.test/dav/1");
  EXPECT_EQ(first->checkSuccessful(), true);
  EXPECT_EQ(*first->checkStatusImage()->image()->name(), "connectedTrue");
  EXPECT_EQ(first->checkStatusImageSize()->constant(), 25);
  EXPECT_EQ(second->checkSuccessful(), false);
  EXPECT_EQ(*second->checkStatusImage()->image()->name(), "connectedFalse");

  // Full: the add row is greyed out and cannot be chosen.
  EXPECT_FALSE(row(1, 0)->textLabel()->isEnabled());
  EXPECT_EQ(row(1, 0)->accessoryType(), TableViewCell::AccessoryType::none);
  EXPECT_EQ(list->titleForFooterInSection(*table, 1), "Maximum number of shares configured");
  // Two things are checked: the tap is refused, and the navigation stack still holds the list
  // alone, so no detail screen was pushed.
  EXPECT_FALSE(table->tapRow(IndexPath(1, 0)));
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  // Deleting a share (a swipe through the driver) takes it from the manager and the table.
  EXPECT_TRUE(driver("delete 1.3"));
  EXPECT_EQ(manager->shares().size(), 4u);
  EXPECT_EQ(table->numberOfRows(0), 4);
  // The row has to be unlocked by the deletion itself; the test neither reloads the table nor
  // reopens the screen in between.
  EXPECT_TRUE(row(1, 0)->textLabel()->isEnabled());
  EXPECT_NE(screen().find("Cell 2.1 \"Add New Share...\" >"), std::string::npos) << screen();
}

TEST_F(ShareScreensTest, AManagedListShowsNoAddressesOffersNoEditAndKeepsItsRows) {
  // Enrolment and the answer must both stand before reloadShares() asks for the list. The first
  // share signs on with the user's credential and the second carries its own, which gives the two
  // row titles below.
  session->enrolled = true;
  dataSource->answer = ShareManager::ShareList{
      Share::fromBrenvoldShare({ShareProtocol::webDAV, "https://sso.test/dav", std::nullopt, std::nullopt, true}),
      Share::fromBrenvoldShare({ShareProtocol::smb, "smb://files.test/share", "ann", "secret", false})};
  open();
  manager->reloadShares();
  settleChecks();
  list->viewWillAppear(false);  // the edit button follows at the next appearance
  auto table = list->tableView();
  EXPECT_EQ(row(0, 0)->textLabel()->text(), "Single Sign On Share");
  EXPECT_EQ(row(0, 1)->textLabel()->text(), "Managed Share");
  EXPECT_EQ(screen().find("files.test"), std::string::npos) << screen();
  EXPECT_FALSE(list->editButtonItem()->isEnabled());
  // Two shares are well below the maximum of five, so it is the managed state that locks the add
  // row. The footer gives that reason instead of the maximum.
  EXPECT_FALSE(row(1, 0)->textLabel()->isEnabled());
  EXPECT_EQ(list->titleForFooterInSection(*table, 1), "Shares are provided via managed configuration");
  // A refused deletion must report false and also leave the manager's list as it was, hence the
  // count at the end.
  EXPECT_FALSE(driver("delete 1.1"));
  EXPECT_FALSE(driver("delete 1.2"));
  EXPECT_EQ(manager->shares().size(), 2u);
}

TEST_F(ShareScreensTest, EveryRowOfALongListShowsItsLoadsCheckAndShowingARowChecksNothingMore) {
  session->enrolled = true;
  // Even, so that the last index, 139, is odd and its share is up, while its neighbour 138 is
  // down. The count is also far more than the few rows that earlier tests show.
  constexpr int kCount = 140;
  ShareManager::ShareList shares;
  for (int i = 0; i < kCount; ++i) {
    const std::string path = "smb://files.test/s" + std::to_string(i);
    shares.push_back(Share::fromBrenvoldShare({ShareProtocol::smb, path, "ann", "pw", false}));
    // Every other one is down.
    if (i % 2 == 0) {
      checker->results.insert_or_assign(path, ShareCheckResult(ShareConnectionError{Kind::shareConnectionError}));
    }
  }
  dataSource->answer = shares;
  open();
  manager->reloadShares();
  settleChecks();
  // Exactly one check for each share. This is asserted before any scrolling, so that the same
  // comparison at the end can only fail through checks that scrolling caused.
  ASSERT_EQ(checker->count(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(std::dynamic_pointer_cast<ServerTableViewCell>(row(0, 0))->checkSuccessful(), false);
  // Two neighbouring rows with opposite results are compared after the jump. A cell that kept the
  // state of the row it showed before would get at least one of them wrong.
  const IndexPath last(0, kCount - 1);
  list->tableView()->scrollToRow(last, platform::ui::ScrollPosition::bottom, false);
  pump();
  EXPECT_EQ(std::dynamic_pointer_cast<ServerTableViewCell>(row(0, kCount - 1))->checkSuccessful(), true) << screen();
  EXPECT_EQ(std::dynamic_pointer_cast<ServerTableViewCell>(row(0, kCount - 2))->checkSuccessful(), false) << screen();
  // Going back to the top shows the first rows a second time, which covers rows that reappear as
  // well as rows shown for the first time.
  list->tableView()->scrollToRow(IndexPath(0, 0), platform::ui::ScrollPosition::top, false);
  pump();
  EXPECT_EQ(checker->count(), static_cast<std::size_t>(kCount)) << "a row shown was checked again";
}

TEST_F(ShareScreensTest, PullToRefreshEndsASecondAfterTheChecksAlsoWithoutADeviceKey) {
  addUserShares(1);
  open();
  // Held only from here on: the check from adding the share has already been answered, so the one
  // that answerNext() releases below belongs to the refresh.
  checker->hold = true;
  auto refresh = list->refreshControl();
  ASSERT_TRUE(refresh);
  EXPECT_TRUE(refresh->pullToRefresh());
  pump();
  EXPECT_TRUE(refresh->isRefreshing());
  checker->answerNext();
  pump();
  // The delay counts from the answer. At 0.9 seconds the refresh still has to spin, and 0.2 more
  // makes 1.1, just past the full second.
  platform::RunLoop::main().advance(platform::Seconds(0.9));
  EXPECT_TRUE(refresh->isRefreshing());
  platform::RunLoop::main().advance(platform::Seconds(0.2));
  EXPECT_FALSE(refresh->isRefreshing());
}

TEST_F(ShareScreensTest, ANewShareStartsAsSmbAndIsAddedWithWhatWasTyped) {
  open();
  ASSERT_TRUE(driver("select 2.1"));
  auto detail = top<DetailTableViewController>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->mode(), DetailTableViewController::ShareDetailViewEditMode::new_);
  EXPECT_EQ(detail->protocolSegmentedControl()->selectedSegmentIndex(), DetailTableViewController::smbIndex);
  EXPECT_EQ(detail->urlTextField()->placeholder(), "smb://<host>/<share>");
  EXPECT_EQ(detail->connectionCheckLabel()->text(), "Connection not checked yet");
  EXPECT_EQ(*detail->connectionCheckIcon()->image()->name(), "connection unknown");
  // The placeholder follows the chosen protocol at once, before anything is typed or saved.
  ASSERT_TRUE(driver("tap WebDAV"));
  EXPECT_EQ(detail->urlTextField()->placeholder(), "https://<host>");

  ASSERT_TRUE(driver("type url https://files.test/dav"));
  ASSERT_TRUE(driver("type username ann"));
  ASSERT_TRUE(driver("type password s3cret-pass"));
  // Taken before Save, while the password field is still on screen; afterwards the list is back on
  // top and the search would prove nothing.
  const auto shown = screen();
  EXPECT_EQ(shown.find("s3cret-pass"), std::string::npos) << shown;
  ASSERT_TRUE(driver("tap Save"));
  EXPECT_EQ(navigation->topViewController(), list);
  ASSERT_EQ(manager->shares().size(), 1u);
  // Refers to the share object that the manager holds, so it is used only while that share is
  // still in the list.
  const auto& added = *manager->shares()[0];
  EXPECT_EQ(added.path(), "https://files.test/dav");
  EXPECT_EQ(added.shareProtocol(), ShareProtocol::webDAV);
  EXPECT_EQ(added.username(), "ann");
  // The password is looked up under the identifier that saving gave the share, which shows that
  // share and keychain item belong together.
  EXPECT_EQ(keychainPassword(*added.passwordId()), "s3cret-pass");
  settleChecks();
  EXPECT_EQ(std::dynamic_pointer_cast<ServerTableViewCell>(row(0, 0))->checkSuccessful(), true);

  // Only a user name: a share with an empty address; nothing typed: nothing saved.
  ASSERT_TRUE(driver("select 2.1"));
  ASSERT_TRUE(driver("type username bob"));
  ASSERT_TRUE(driver("tap Save"));
  ASSERT_EQ(manager->shares().size(), 2u);
  EXPECT_EQ(manager->shares()[1]->path(), "");
  ASSERT_TRUE(driver("select 2.1"));
  // Save is accepted here and the screen closes as usual; only the unchanged count shows that no
  // empty share was added.
  ASSERT_TRUE(driver("tap Save"));
  EXPECT_EQ(manager->shares().size(), 2u);
}

TEST_F(ShareScreensTest, EditingAShareClearsTheShownResultAndAFailureLeadsToItsText) {
  checker->results.insert_or_assign("https://files.test/dav/1",
                                    ShareCheckResult(ShareConnectionError{Kind::couldNotInitializeWebDavClient}));
  addUserShares(1);
  open();
  ASSERT_TRUE(driver("select 1.1"));
  auto detail = top<DetailTableViewController>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->mode(), DetailTableViewController::ShareDetailViewEditMode::edit);
  EXPECT_EQ(detail->urlTextField()->text(), "https://files.test/dav/1");
  EXPECT_EQ(detail->userNameTextField()->text(), "ann");
  EXPECT_EQ(detail->passwordTextField()->text(), "pw");  // from the keychain, shown masked
  EXPECT_TRUE(detail->passwordTextField()->isSecureTextEntry());
  // The expected text is built from the error's own message(), so rewording that message does not
  // break the test, while a change to the prefix does.
  EXPECT_EQ(detail->connectionCheckLabel()->text(),
            "Share connection failed: " + ShareConnectionError{Kind::couldNotInitializeWebDavClient}.message());
  EXPECT_EQ(detail->connectionCheckCell()->accessoryType(), TableViewCell::AccessoryType::disclosureIndicator);

  // The failed row leads to the full text.
  ASSERT_TRUE(driver("select 4.1"));
  auto result = top<ConnectionCheckResultDetailController>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->title(), "Connection Check");
  // Both screens are compared with each other: the detail object is still alive below the pushed
  // screen and keeps its label.
  EXPECT_EQ(result->connectionCheckLabel()->text(), detail->connectionCheckLabel()->text());
  ASSERT_TRUE(driver("back"));

  // One character more: not checked yet; typing it away does not bring the result back.
  ASSERT_TRUE(driver("type url https://files.test/dav/1x"));
  EXPECT_EQ(detail->connectionCheckLabel()->text(), "Connection not checked yet");
  // Without a result there is no failure text to lead to, so the row that opened a moment ago must
  // now refuse the choice.
  EXPECT_FALSE(driver("select 4.1"));
  ASSERT_TRUE(driver("type url https://files.test/dav/1"));
  EXPECT_EQ(detail->connectionCheckLabel()->text(), "Connection not checked yet");

  // The new address has no entry in checker->results, so its check succeeds. Had the old address
  // been kept, the stored failure would come back and the last expectation would fail.
  ASSERT_TRUE(driver("type url https://files.test/dav/other"));
  ASSERT_TRUE(driver("tap Save"));
  EXPECT_EQ(manager->shares()[0]->path(), "https://files.test/dav/other");
  settleChecks();
  EXPECT_EQ(manager->shares()[0]->connectionCheckResult()->ok(), true);
}

TEST_F(ShareScreensTest, ManagedSharesLockWhatTheServerFixed) {
  session->enrolled = true;
  // The first share comes with a user name but no password, so the name is locked and the password
  // stays open for the user. The second uses single sign-on, where both are locked.
  dataSource->answer = ShareManager::ShareList{
      Share::fromBrenvoldShare({ShareProtocol::webDAV, "https://files.test/dav", "ann", std::nullopt, false}),
      Share::fromBrenvoldShare({ShareProtocol::webDAV, "https://sso.test/dav", std::nullopt, std::nullopt, true})};
  open();
  manager->reloadShares();
  settleChecks();

  ASSERT_TRUE(driver("select 1.1"));
  auto detail = top<DetailTableViewController>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->urlTextField()->text(), "Managed Share");
  EXPECT_FALSE(detail->urlTextField()->isEnabled());
  EXPECT_FALSE(detail->protocolSegmentedControl()->isEnabled());
  EXPECT_FALSE(detail->singleSignOnSwitch()->isEnabled());
  EXPECT_FALSE(detail->userNameTextField()->isEnabled());  // the server sent the user name
  EXPECT_TRUE(detail->passwordTextField()->isEnabled());
  ASSERT_TRUE(driver("back"));

  // Stored before the row is opened, since the screen fills its fields from it. The account name
  // has the user in lower case, although the field shows "Alice".
  storePassword(std::string(kServerUrl) + "|alice", "sso-secret");
  ASSERT_TRUE(driver("select 1.2"));
  detail = top<DetailTableViewController>();
  EXPECT_EQ(detail->urlTextField()->text(), "Single Sign On Share");
  EXPECT_TRUE(detail->singleSignOnSwitch()->isOn());
  EXPECT_FALSE(detail->singleSignOnSwitch()->isEnabled());
  EXPECT_FALSE(detail->userNameTextField()->isEnabled());
  EXPECT_FALSE(detail->passwordTextField()->isEnabled());
  EXPECT_EQ(detail->userNameTextField()->text(), "Alice");
  EXPECT_EQ(screen().find("sso-secret"), std::string::npos) << screen();
}

TEST_F(ShareScreensTest, SingleSignOnOnFillsTheSignedInUserAndOffEmptiesTheFields) {
  storePassword(std::string(kServerUrl) + "|alice", "sso-secret");
  addUserShares(1);
  open();
  ASSERT_TRUE(driver("select 1.1"));
  auto detail = top<DetailTableViewController>();
  ASSERT_TRUE(driver("tap singleSignOn"));
  EXPECT_TRUE(detail->singleSignOnSelected());
  EXPECT_EQ(detail->userNameTextField()->text(), "Alice");
  // Reads the field's text directly, so the stored password is seen in the clear here although the
  // rendered screen masks it.
  EXPECT_EQ(detail->passwordTextField()->text(), "sso-secret");
  EXPECT_FALSE(detail->userNameTextField()->isEnabled());
  EXPECT_FALSE(detail->passwordTextField()->isEnabled());
  // Switching off leaves the fields empty; it does not bring back the "ann" and "pw" with which
  // the share was saved.
  ASSERT_TRUE(driver("tap singleSignOn"));
  EXPECT_EQ(detail->userNameTextField()->text(), "");
  EXPECT_EQ(detail->passwordTextField()->text(), "");
  EXPECT_TRUE(detail->userNameTextField()->isEnabled());
}

TEST_F(ShareScreensTest, TheCredentialScreenStoresForTheSignedInUserAndReloads) {
  open();
  ASSERT_TRUE(driver("select 3.1"));
  auto sso = top<FilesSingleSignOnViewController>();
  ASSERT_TRUE(sso);
  EXPECT_EQ(sso->usernameTextField()->text(), "Alice");
  EXPECT_EQ(sso->passwordTextField()->text(), "");
  EXPECT_EQ(sso->titleForFooterInSection(*sso->tableView(), 0), localizedStringForKey("single_sign_on_enable_hint"));
  // The effect is checked after Save: the password lies under alice, and the single keychain
  // account shows that nothing was stored for the other name.
  sso->usernameTextField()->setText("mallory");  // has no effect
  ASSERT_TRUE(driver("type password new-sso-pass"));
  EXPECT_EQ(screen().find("new-sso-pass"), std::string::npos) << screen();
  // Read right before Save, so that loads + 1 below means exactly one reload and that Save caused
  // it.
  const int loads = dataSource->calls;
  session->enrolled = true;
  ASSERT_TRUE(driver("tap Save"));
  EXPECT_EQ(navigation->topViewController(), list);
  EXPECT_EQ(keychainPassword(std::string(kServerUrl) + "|alice"), "new-sso-pass");
  EXPECT_EQ(keychainAccounts().size(), 1u);
  EXPECT_EQ(dataSource->calls, loads + 1);
  settleChecks();
  auto cell = std::dynamic_pointer_cast<ConfigureSingleSignOnCell>(row(2, 0));
  EXPECT_EQ(cell->configurationStatus(), ConfigureSingleSignOnCell::ConfigurationStatus::configured);
  EXPECT_EQ(list->titleForFooterInSection(*list->tableView(), 2),
            "Single Sign On with the current Brenvold user is available");

  // An empty password is stored too, and counts as not configured.
  ASSERT_TRUE(driver("select 3.1"));
  // The blank after the field name is needed: what follows it is the text to type, here nothing at
  // all.
  ASSERT_TRUE(driver("type password "));
  ASSERT_TRUE(driver("tap Save"));
  EXPECT_EQ(keychainPassword(std::string(kServerUrl) + "|alice"), "");
  // Rebuilds the rows by hand so that the cell is configured again from the stored credential; the
  // cell fetched above may still show the former status.
  list->tableView()->reloadData();
  cell = std::dynamic_pointer_cast<ConfigureSingleSignOnCell>(row(2, 0));
  EXPECT_EQ(cell->configurationStatus(), ConfigureSingleSignOnCell::ConfigurationStatus::notConfigured);

  // Without a signed-in user nothing is stored.
  session->userName.reset();
  ASSERT_TRUE(driver("select 3.1"));
  ASSERT_TRUE(driver("type password other"));
  ASSERT_TRUE(driver("tap Save"));
  EXPECT_EQ(keychainPassword(std::string(kServerUrl) + "|alice"), "");
}

}  // namespace
}  // namespace brenvold::testing
