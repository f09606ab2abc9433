// SPDX-License-Identifier: Apache-2.0
// The session's models: nothing of one user is left for the next, and an old app list is reloaded.
#include "DataManagerFixture.h"

#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/PublicAppModel.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvold::testing {
namespace {

/// A device that stays unenrolled (the lookup finds none) but names its record, so that the
/// session runs on the login's cookies and the compliance state can be loaded.
void unenrolledDevice(demo::DemoServer& server, AppSettings& settings) {
  // The rule stays on the server until its faults are cleared, so a test that clears them and logs
  // in again has to call this helper once more.
  server.addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/devices/unbounded"));
  settings.setManagedDeviceUuid(kEnrolledDevice);
}

class SessionModelsTest : public DataManagerTest {};

// The user's state is filled and asserted first, because finding it empty after the logout would
// otherwise prove nothing. The logout request must reach the server before the state is read.
TEST_F(SessionModelsTest, LogoutLeavesNothingOfTheUser) {
  unenrolledDevice(*server, *settings);
  loginWithPassword("emma.employee", "demo-emma-2024");
  ASSERT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  bool loaded = false;
  manager->models().loadComplianceViolations([&](const auto&, const auto&) { loaded = true; });
  ASSERT_TRUE(pumpUntil([&] { return loaded; }));
  ASSERT_TRUE(manager->models().complianceViolationsModel());
  settings->setActionType(9, "store.app");
  ASSERT_TRUE(modernManager()->currentAuthorization());
  ASSERT_FALSE(platform::HTTPCookieStorage::shared().cookies().empty());

  manager->logout();
  ASSERT_TRUE(pumpUntil([&] { return log.count("POST /vizaz/security/rest/auth/logout") == 1; }))
      << "the server session ends too";

  // All values are read once, while the table is built. The loop below only reports them, and with
  // EXPECT rather than ASSERT one leftover does not hide the others.
  const std::vector<std::pair<const char*, bool>> cleared = {
      {"session cookies", platform::HTTPCookieStorage::shared().cookies().empty()},
      {"login cookies", !manager->chain().loginCookies().has_value()},
      {"signed in", !manager->chain().isLoggedIn()},
      {"authorization", modernManager()->currentAuthorization() == nullptr},
      {"teacher courses", modernManager()->education().teacherCourses.empty()},
      {"user model", manager->models().userModel() == nullptr},
      {"server settings", manager->models().serverSettings() == nullptr},
      {"app list", manager->models().applicationList() == nullptr},
      {"compliance cache", manager->models().complianceViolationsModel() == nullptr},
      {"install queue",
       manager->installer().installApplications().empty() && manager->installer().installingApplications().empty()},
      {"public app infos", settings->publicAppInfos().empty()},
      {"public store hits", manager->models().requestedPublicApps().empty()},
      {"loaders",
       manager->chain().getUsernameHandler() == nullptr && manager->models().applicationDownloadHandler() == nullptr},
  };
  for (const auto& [what, isCleared] : cleared) EXPECT_TRUE(isCleared) << what;
  EXPECT_TRUE(manager->chain().userHasLoggedOut());
}

TEST_F(SessionModelsTest, TheNextUserSeesNothingOfTheFirst) {
  unenrolledDevice(*server, *settings);
  loginWithPassword("tara.teacher", "demo-tara-2024");
  // Both values are taken before the logout, to be compared with what the second user gets.
  const auto firstList = manager->models().applicationList();
  const auto firstUser = manager->user()->currentUserUuid();
  bool loaded = false;
  manager->models().loadComplianceViolations([&](const auto&, const auto&) { loaded = true; });
  ASSERT_TRUE(pumpUntil([&] { return loaded; }));
  manager->logout();

  // The second user's own loads fail: nothing of the first may stand in for them.
  server->addFault(*demo::FaultRule::parse("malformed@GET /brenvold/api/v1/apps"));
  // The malformed app list makes the whole login fail. The list must then be absent: the first
  // user's list showing up here would be the leak this test looks for.
  loginWithPassword("emma.employee", "demo-emma-2024");
  EXPECT_EQ(recorder->answers.back(), "failed");
  EXPECT_FALSE(manager->models().applicationList());
  // This also removes the fault on the device lookup, which is why the helper is called again
  // before the next login.
  server->clearFaults();
  unenrolledDevice(*server, *settings);
  GrayscaleAlertView::cancelVisibleAlertViews();

  loginWithPassword("emma.employee", "demo-emma-2024");
  ASSERT_EQ(recorder->answers.back(), "succeeded");
  EXPECT_NE(manager->user()->currentUserUuid(), firstUser);
  EXPECT_NE(manager->models().applicationList(), firstList);
  EXPECT_TRUE(manager->models().userModel()->isAppstoreUser());
  // The first user loaded this model and the second has not asked for it, so anything found here
  // could only be a leftover.
  EXPECT_FALSE(manager->models().complianceViolationsModel());
  EXPECT_TRUE(modernManager()->education().teacherCourses.empty());
}

TEST_F(SessionModelsTest, ForAUserWhoLeftTheLoadersBuildAndSendNothing) {
  unenrolledDevice(*server, *settings);
  loginWithPassword("emma.employee", "demo-emma-2024");
  // Held across the logout on purpose. The requests below go to this user's own models and not
  // through the manager, which no longer stands for her by then.
  const auto user = manager->user();
  // Loaders made for her while she was signed in, still held when she has left.
  const auto appList = std::make_shared<ApplicationDownloadHandler>(user->olderClient(), user->catalogSession());
  const auto store = std::make_shared<RequestPublicAppHandler>(user->olderClient(), user->catalogSession());
  manager->logout();
  // The logout sends a request and may post notifications of its own. They have to be over before
  // the observer is added and the log lines are counted, or they would be taken for work of the
  // calls below.
  pumpUntil([&] { return idle(); });
  std::vector<std::string> announced;
  const auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      "", nullptr, [&](const platform::Notification& note) { announced.push_back(note.name); });
  const auto sent = log.lines().size();

  // The first three go through the user's models, the last two straight to loaders that were made
  // earlier. Both ways must refuse by themselves, since a held loader does not pass the models'
  // check.
  const struct {
    const char* name;
    std::function<bool()> ask;
  } asks[] = {
      {"the app list", [&] { return user->models().reloadAppsAndInstalledApps(); }},
      {"a store search", [&] { return user->models().requestPublicApplications("birds"); }},
      {"a cleared store search", [&] { return user->models().requestPublicApplications(""); }},
      {"the app-list loader", [&] { return appList->loadApplicationList({}); }},
      {"the store's loader", [&] { return store->requestPublicApplications("birds", {}); }},
  };
  for (const auto& ask : asks) EXPECT_FALSE(ask.ask()) << ask.name;
  // A false result alone does not show that nothing was queued. Running the loop until idle gives
  // a late request or notification the chance to appear before the two comparisons.
  pumpUntil([&] { return idle(); });
  EXPECT_EQ(log.lines().size(), sent);
  EXPECT_EQ(announced, std::vector<std::string>{});
}

// The limit is tried from both sides in simulated time, so the test does not wait for real
// minutes. The age is a whole number, and a reload needs more than 10: at 10 the list is kept, at
// 11 it is loaded again.
TEST_F(SessionModelsTest, TheForegroundReloadsAListOlderThanTenMinutes) {
  enrol();
  loginManaged();
  const auto appLoads = log.count("GET /brenvold/api/v1/apps");
  auto& loop = platform::RunLoop::main();

  // Stops at 599.9 s, which already reports as 10 minutes. The 0.1 s after the foreground call
  // completes 600 s, and the further 60 s below lead to 660 s, reported as 11.
  loop.advance(platform::Seconds(10 * 60 - 0.1));
  EXPECT_EQ(manager->models().applicationListAgeInMinutes(), 10);
  manager->applicationWillEnterForeground();
  loop.advance(platform::Seconds(0.1));
  pumpUntil([&] { return idle(); });
  EXPECT_EQ(log.count("GET /brenvold/api/v1/apps"), appLoads) << "ten minutes old: kept";

  loop.advance(platform::Seconds(60));
  EXPECT_EQ(manager->models().applicationListAgeInMinutes(), 11);
  manager->applicationWillEnterForeground();
  loop.advance(platform::Seconds(0.1));
  EXPECT_TRUE(pumpUntil([&] { return log.count("GET /brenvold/api/v1/apps") == appLoads + 1; })) << "eleven: reloaded";
  // The request in the log shows only that a reload began. The age returns to 0 when the new list
  // has arrived, so this waits for the reload to finish.
  EXPECT_TRUE(pumpUntil([&] { return manager->models().applicationListAgeInMinutes() == 0; }));
}

}  // namespace
}  // namespace brenvold::testing
