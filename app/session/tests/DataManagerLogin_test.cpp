// SPDX-License-Identifier: Apache-2.0
// Logins, the chain after them and logout, against the demo server.
#include "DataManagerFixture.h"

#include <httplib.h>

#include "app/login/LoginViewController.h"
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

// Matched as prefixes of the logged path. The device update goes to /devices/ plus a uuid and so
// matches none of them, which keeps a request of no fixed position out of the ordered comparison.
// The plain apps path also matches longer paths below it, and chainOf has to remove those.
const std::vector<std::string> kChainPaths = {"/vizaz/security/rest/auth/login",
                                              "/brenvold/api/v1/settings",
                                              "/vizaz/system/security/currentAuthorization",
                                              "/brenvold/api/v1/devices/unbounded",
                                              "/brenvold/api/v1/workflows",
                                              "/brenvold/api/v1/apps?",
                                              "/brenvold/api/v1/apps"};

std::vector<std::string> chainOf(const RequestLog& log) {
  // Keeps the order of arrival, which is what the chain tests compare.
  auto requests = log.requests(kChainPaths);
  // Only the chain's own requests: the newer session's loads of single apps are not part of it.
  std::erase_if(requests, [](const std::string& r) { return r.find("/apps/") != std::string::npos; });
  return requests;
}

/// The server logs an answer after sending it: wait for the lines to arrive.
#define EXPECT_CHAIN(...)                                                                  \
  do {                                                                                     \
    const std::vector<std::string> expected{__VA_ARGS__};                                  \
    pumpUntil([&] { return chainOf(log).size() >= expected.size(); });                     \
    EXPECT_EQ(chainOf(log), expected);                                                     \
  } while (false)

// Whole log lines for the expected chains, method included, so a request with the right path but
// another method fails the comparison.
const std::string kLogin = "POST /vizaz/security/rest/auth/login";
const std::string kSettings = "GET /brenvold/api/v1/settings";
const std::string kUser = "GET /vizaz/system/security/currentAuthorization";
const std::string kLookup = "GET /brenvold/api/v1/devices/unbounded";
const std::string kWorkflow = "GET /brenvold/api/v1/workflows";
const std::string kApps = "GET /brenvold/api/v1/apps";

// The full chain of a device not yet enrolled: login, settings, user, device lookup, workflows,
// apps. The single recorded answer shows that the delegate hears about the end of the chain and
// not about its steps.
TEST_F(DataManagerTest, PasswordLoginRunsTheChainInOrderAndAnswersOnce) {
  loginWithPassword("emma.employee", "demo-emma-2024");

  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  EXPECT_CHAIN(kLogin, kSettings, kUser, kLookup, kWorkflow, kApps);
  EXPECT_TRUE(manager->isLoggedIn());
  // All three models must be there before the checks below rely on a complete session.
  ASSERT_TRUE(manager->userModel() && manager->serverSettings() && manager->applicationList());
  EXPECT_EQ(settings->currentUser(), "emma.employee");
  EXPECT_EQ(settings->currentUrl(), server->baseUrl());
  // The lookup bound the new tablet: its key and uuid are stored with the session's server.
  EXPECT_EQ(settings->managedDeviceUuid(), "12000000-0000-4000-8000-000000000006");
  EXPECT_EQ(settings->managedDeviceKey(), "demo-device-key-6");
  EXPECT_EQ(settings->managedServerUrl(), server->baseUrl());
  // Polled apart from the chain, because login does not wait for this request and it may arrive at
  // any point after the lookup.
  EXPECT_TRUE(pumpUntil([&] { return log.count("PUT /brenvold/api/v1/devices/12000000-0000-4000-8000-000000000006") == 1; }))
      << "the device update runs in the chain once the device is known";
  EXPECT_GE(platform::ui::Application::shared().applicationIconBadgeNumber(), 0);
}

// With a stored device key the chain starts at the settings, so four requests remain of the six
// that a password login makes.
TEST_F(DataManagerTest, DeviceKeyLoginSendsNoLoginRequestAndTheChainCarriesTheDeviceHeaders) {
  enrol();
  loginManaged();

  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  // No login request, and no enrolment lookup on an enrolled device.
  EXPECT_CHAIN(kSettings, kUser, kWorkflow, kApps);
  // The uuid was stored before the login, so the update goes out although no lookup ran.
  EXPECT_TRUE(pumpUntil([&] { return log.count("PUT /brenvold/api/v1/devices/" + kEnrolledDevice) == 1; }));
  EXPECT_TRUE(manager->isLoggedIn());
}

TEST_F(DataManagerTest, SingleSignOnCookiesStartTheChainAndASecondReportStartsNoSecondOne) {
  // Stands in for the web view: it signs in past the manager, and the manager gets to see only the
  // cookies.
  httplib::Client client("127.0.0.1", server->port());
  const nlohmann::json body = {{"userName", "rick.reviewer"}, {"password", "demo-rick-2024"}, {"orgaName", "demo-school"}};
  auto answer = client.Post("/vizaz/security/rest/auth/login?locale=en_US", body.dump(), "application/json");
  ASSERT_TRUE(answer && answer->status == 200);
  const auto url = platform::URL::fromString(server->baseUrl() + "/");
  // Turns the raw Set-Cookie header into cookie objects for the server's URL, the form in which
  // the manager takes them.
  platform::HTTPHeaderFields fields;
  fields.setValue(answer->get_header_value("Set-Cookie"), "Set-Cookie");
  const auto cookies = cookiesWithResponseHeaderFields(fields, *url);
  ASSERT_FALSE(cookies.empty());

  // Hands over the delegate first. The cookie reports that follow carry none, so the answer can
  // only go to this recorder.
  manager->loginWithSingleSignOnWithRequest(nullptr, recorder);
  manager->singleSingOnLoginSuccededOnServer(server->baseUrl(), cookies);
  // Three reports of the same cookies, before, during and after the chain, may lead to one chain
  // and one answer.
  manager->singleSingOnLoginSuccededOnServer(server->baseUrl(), cookies);  // while the chain runs
  pumpUntilAnswered(*recorder);
  manager->singleSingOnLoginSuccededOnServer(server->baseUrl(), cookies);  // after it ended
  // Gives a second chain time to appear in the log before its absence is checked.
  pumpUntil([&] { return idle(); });

  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  // One login request (the web view's), then one chain.
  EXPECT_CHAIN(kLogin, kSettings, kUser, kLookup, kWorkflow, kApps);
  ASSERT_TRUE(manager->userModel());
  EXPECT_TRUE(manager->userModel()->isReviewer());
}

TEST_F(DataManagerTest, AChainCutAtAnyStepAnswersOneFailureAndKeepsNothing) {
  // The device lookup is left out on purpose of the failing steps: a login goes on when it fails,
  // as the tests with an unenrolled device show.
  const std::vector<std::string> steps = {"POST /vizaz/security/rest/auth/login", "GET /brenvold/api/v1/settings",
                                          "GET /vizaz/system/security/currentAuthorization",
                                          "GET /brenvold/api/v1/workflows", "GET /brenvold/api/v1/apps"};
  // Joined with a step to make a rule, for example "drop@GET /brenvold/api/v1/settings". Five
  // steps with four faults, less the one skipped pair, make 19 logins.
  const std::vector<std::string> faults = {"status=500@", "status=403@", "malformed@", "drop@"};
  for (const auto& step : steps) {
    for (const auto& fault : faults) {
      if (step.rfind("POST", 0) == 0 && fault == "malformed@") continue;  // the login judges the status only
      SCOPED_TRACE(fault + step);
      auto rule = demo::FaultRule::parse(fault + step);
      ASSERT_TRUE(rule);
      // Faults add up, so the last round's rule has to go or the chain would break at the earlier
      // step again.
      server->clearFaults();
      server->addFault(*rule);
      // A fresh recorder for the round, so that one answer in it means one answer to this login.
      auto attempt = std::make_shared<LoginRecorder>();
      ASSERT_TRUE(manager->loginWithUser("emma.employee", "demo-emma-2024", server->baseUrl(), attempt));
      pumpUntilAnswered(*attempt);
      // A second, late answer would come during this wait and break the count below.
      pumpUntil([&] { return idle(); });
      ASSERT_EQ(attempt->answers.size(), 1u);
      // Compares the beginning only, since the recorder adds a status code when the failure comes
      // with a connection.
      EXPECT_EQ(attempt->answers[0].rfind("failed", 0), 0u);
      // Steps before the cut have already succeeded, so their results must be taken back too, for
      // example the settings when the apps request fails.
      EXPECT_FALSE(manager->isLoggedIn());
      EXPECT_FALSE(manager->userModel());
      EXPECT_FALSE(manager->serverSettings());
      EXPECT_FALSE(manager->applicationList());
      EXPECT_FALSE(modernManager->currentAuthorization());
      // The alert of a failed apps request would otherwise still be on screen in the next round.
      GrayscaleAlertView::cancelVisibleAlertViews();
    }
  }
  server->clearFaults();
  // Uses the fixture's recorder, which none of the failed rounds wrote to.
  loginWithPassword("emma.employee", "demo-emma-2024");
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"})) << "a clean login still works after the cuts";
}

// The text depends on what is held: no list gives "Please try again", a list without a device key
// "Session has expired", and a list with a device key "Connection failed".
TEST_F(DataManagerTest, AppListFailuresAlertWithTheirThreeTexts) {
  // Builds the expected text as the localized key followed by a full stop.
  const auto message = [](const char* key) { return stringWithFormat("%@.", {localizedStringForKey(key)}); };
  const auto alertMessages = [] {
    std::vector<std::string> out;
    for (const auto& alert : GrayscaleAlertView::visibleAlertViews()) {
      // Checked here so that the title is covered each time the messages are read.
      EXPECT_EQ(alert->title(), localizedStringForKey("Loading Apps has failed"));
      out.push_back(alert->message().value_or(""));
    }
    return out;
  };

  server->addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/apps"));
  loginWithPassword("emma.employee", "demo-emma-2024");
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"failed"}));
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{message("Please try again")}));
  GrayscaleAlertView::cancelVisibleAlertViews();

  // With a list held, a failed reload keeps it and names the likely cause.
  server->clearFaults();
  loginWithPassword("emma.employee", "demo-emma-2024");
  ASSERT_TRUE(manager->applicationList());
  // Kept to show later that the failed reload left this very object in place and not an equal
  // copy.
  const auto held = manager->applicationList();
  // Login has bound the device and stored its key, so the key must be removed to reach the text
  // for a device that is not enrolled.
  settings->setManagedDeviceKey(std::nullopt);  // not enrolled
  // A dropped connection: a failing status would also end the session.
  server->addFault(*demo::FaultRule::parse("drop@GET /brenvold/api/v1/apps"));
  ASSERT_TRUE(manager->reloadAppsAndInstalledApps());
  ASSERT_TRUE(pumpUntil([&] { return !GrayscaleAlertView::visibleAlertViews().empty(); }));
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{message("Session has expired")}));
  EXPECT_EQ(manager->applicationList(), held);
  GrayscaleAlertView::cancelVisibleAlertViews();

  // Puts a device key back, the one difference from the reload before. The drop rule is still in
  // force.
  enrol();
  // The alert can show while the reload is still ending, and the next reload is required to start.
  pumpUntil([&] { return !manager->isApplicationListReloading(); });
  ASSERT_TRUE(manager->reloadAppsAndInstalledApps());
  ASSERT_TRUE(pumpUntil([&] { return !GrayscaleAlertView::visibleAlertViews().empty(); }));
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{message("Connection failed")}));
  // One failure and one success, both from the two logins above.
  EXPECT_EQ(recorder->answers.size(), 2u) << "reloads answer no login delegate";
}

/// A device that stays unenrolled (the lookup finds none) but names its record, so that the
/// session runs on the login's cookies and the compliance state can be loaded.
void unenrolledDevice(demo::DemoServer& server, AppSettings& settings) {
  // Without the lookup's answer no device key gets stored. The rule is lost with clearFaults(), so
  // a test that clears the faults must call this again before its next login.
  server.addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/devices/unbounded"));
  settings.setManagedDeviceUuid(kEnrolledDevice);
}

TEST_F(DataManagerTest, LogoutLeavesNothingOfTheUser) {
  // Has to come before the login, because the lookup is part of the login's chain.
  unenrolledDevice(*server, *settings);
  loginWithPassword("emma.employee", "demo-emma-2024");
  ASSERT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  bool loaded = false;
  // Login does not load the compliance state, so it is fetched here. Without it, the check for an
  // empty cache after logout would prove nothing.
  manager->loadComplianceViolations([&](const auto&) { loaded = true; });
  ASSERT_TRUE(pumpUntil([&] { return loaded; }));
  ASSERT_TRUE(manager->complianceViolationsModel());
  settings->setActionType(9, "store.app");
  ASSERT_TRUE(modernManager->currentAuthorization());
  // Makes sure there are cookies to lose. A device that signs in with its key might have none.
  ASSERT_FALSE(platform::HTTPCookieStorage::shared().cookies().empty());

  manager->logout();
  // The manager clears its own state and also tells the server, and this request is the only sign
  // of the second part.
  ASSERT_TRUE(pumpUntil([&] { return log.count("POST /vizaz/security/rest/auth/logout") == 1; }))
      << "the server session ends too";

  // The conditions are evaluated once, while the table is built, so it must stay below the wait
  // for the logout request.
  const std::vector<std::pair<const char*, bool>> cleared = {
      {"session cookies", platform::HTTPCookieStorage::shared().cookies().empty()},
      {"login cookies", !manager->loginCookies().has_value()},
      {"signed in", !manager->isLoggedIn()},
      {"authorization", modernManager->currentAuthorization() == nullptr},
      {"teacher courses", modernManager->education.teacherCourses.empty()},
      {"user model", manager->userModel() == nullptr},
      {"server settings", manager->serverSettings() == nullptr},
      {"app list", manager->applicationList() == nullptr},
      {"compliance cache", manager->complianceViolationsModel() == nullptr},
      {"install queue", manager->installApplications().empty() && manager->installingApplications().empty()},
      {"public app infos", settings->publicAppInfos().empty()},
      {"public store hits", manager->requestedPublicApps().empty()},
      {"loaders", manager->getUsernameHandler() == nullptr && manager->applicationDownloadHandler() == nullptr},
  };
  // The name in the first column tells which remainder was found, since the condition itself is
  // only a bool by now.
  for (const auto& [what, isCleared] : cleared) EXPECT_TRUE(isCleared) << what;
  EXPECT_TRUE(manager->userHasLoggedOut());
}

TEST_F(DataManagerTest, TheNextUserSeesNothingOfTheFirst) {
  unenrolledDevice(*server, *settings);
  loginWithPassword("tara.teacher", "demo-tara-2024");
  // Holding the pointer keeps the first list alive, so the second user's list cannot get the same
  // address and the later comparison is sound.
  const auto firstList = manager->applicationList();
  const auto firstUser = manager->currentUserUuid();
  bool loaded = false;
  // Fills the first user's compliance cache, which the second user must not inherit.
  manager->loadComplianceViolations([&](const auto&) { loaded = true; });
  ASSERT_TRUE(pumpUntil([&] { return loaded; }));
  manager->logout();

  // The second user's own loads fail: nothing of the first may stand in for them.
  server->addFault(*demo::FaultRule::parse("malformed@GET /brenvold/api/v1/apps"));
  // The list request is answered with unreadable data, the moment when a leftover list could pass
  // for the new user's.
  loginWithPassword("emma.employee", "demo-emma-2024");
  EXPECT_EQ(recorder->answers.back(), "failed");
  EXPECT_FALSE(manager->applicationList());
  server->clearFaults();
  // Clearing the faults also removed the one on the device lookup, so it is set up again.
  unenrolledDevice(*server, *settings);
  GrayscaleAlertView::cancelVisibleAlertViews();

  loginWithPassword("emma.employee", "demo-emma-2024");
  ASSERT_EQ(recorder->answers.back(), "succeeded");
  EXPECT_NE(manager->currentUserUuid(), firstUser);
  EXPECT_NE(manager->applicationList(), firstList);
  EXPECT_TRUE(manager->userModel()->isAppstoreUser());
  // Nothing has loaded the compliance state for this user, so a model here could only be the first
  // user's.
  EXPECT_FALSE(manager->complianceViolationsModel());
  EXPECT_TRUE(modernManager->education.teacherCourses.empty());
}

// The notification is handled while it is posted: the checks follow without running the main loop.
// It reloads without animation and without a pop, unlike a withdrawal by push, which does both
// animated.
TEST_F(DataManagerTest, TheLogoutNotificationEndsTheSessionAndShowsTheLoginScreen) {
  enrol();
  loginManaged();
  platform::NotificationCenter::defaultCenter().post(DataManager::constBrenvoldLogoutNotification, nullptr,
                                                     {{"statusCode", 401}});
  EXPECT_FALSE(manager->userModel());
  EXPECT_FALSE(manager->applicationList());
  EXPECT_EQ(appDelegate->calls, (std::vector<std::string>{"reload"}));

  // With the login screen in front there is nothing to reload.
  auto window = std::make_shared<platform::ui::Window>();
  // The login screen is recognised by the root controller of the key window, so both the
  // controller and the key window must be set.
  window->setRootViewController(std::make_shared<LoginViewController>());
  platform::ui::Application::shared().setKeyWindow(window);
  // Sent without a status code this time, so the handler must also cope with a notification that
  // carries no details.
  platform::NotificationCenter::defaultCenter().post(DataManager::constBrenvoldLogoutNotification);
  // Still the one call from the first notification.
  EXPECT_EQ(appDelegate->calls.size(), 1u);
}

TEST_F(DataManagerTest, LoginErrorMessageFallsBackToTheUnknownErrorText) {
  // Read before any login was tried, when there is no failed answer to take a text from.
  EXPECT_EQ(manager->loginErrorMessage(), localizedStringForKey("Login failed: Unknown error"));
  // The helper waits for an answer of either kind, so it serves a refused login as well.
  loginWithPassword("emma.employee", "wrong");
  // The code in the text shows that the delegate got the failed connection itself and not just a
  // null pointer.
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"failed 401"}));
  EXPECT_EQ(manager->loginErrorMessage(), localizedStringForKey("User auth failed"));
}

}  // namespace
}  // namespace brenvold::testing
