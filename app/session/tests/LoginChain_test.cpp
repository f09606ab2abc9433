// SPDX-License-Identifier: Apache-2.0
// The login chain: logins and the loads after them, against the demo server.
#include "DataManagerFixture.h"

#include <httplib.h>

#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/UserModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/SessionNotifications.h"
#include "app/support/StringHelpers.h"

namespace brenvold::testing {
namespace {

// Logs in to the demo server by password, by device key and with single sign-on cookies, and
// checks which requests follow, in which order, and what the login delegate hears. These paths
// pick the chain's requests out of the server's log; chainOf then drops loads of single apps, and
// EXPECT_CHAIN waits for enough lines before it compares the exact order. Further tests break the
// chain with faults or a logout and check that each login is still answered once and what is left
// of the session. The last ones look at where a login is stored and how its failure is worded.
const std::vector<std::string> kChainPaths = {"/vizaz/security/rest/auth/login",
                                              "/brenvold/api/v1/settings",
                                              "/vizaz/system/security/currentAuthorization",
                                              "/brenvold/api/v1/devices/unbounded",
                                              "/brenvold/api/v1/workflows",
                                              "/brenvold/api/v1/apps?",
                                              "/brenvold/api/v1/apps"};

// Takes the log as it stands, without waiting, and keeps its order. Callers that expect late lines
// have to pump first, as EXPECT_CHAIN does.
std::vector<std::string> chainOf(const RequestLog& log) {
  auto requests = log.requests(kChainPaths);
  // Only the chain's own requests: the newer session's loads of single apps are not part of it.
  std::erase_if(requests, [](const std::string& r) { return r.find("/apps/") != std::string::npos; });
  return requests;
}

/// The server logs an answer after sending it: wait for the lines to arrive.
#define EXPECT_CHAIN(...)                                              \
  do {                                                                 \
    const std::vector<std::string> expected{__VA_ARGS__};              \
    pumpUntil([&] { return chainOf(log).size() >= expected.size(); }); \
    EXPECT_EQ(chainOf(log), expected);                                 \
  } while (false)

// Method and path as the log gives them, without the query: the single sign-on test posts with a
// locale parameter and still expects this entry. The constants serve both as chain entries and as
// keys for log.count.
const std::string kLogin = "POST /vizaz/security/rest/auth/login";
const std::string kSettings = "GET /brenvold/api/v1/settings";
const std::string kUser = "GET /vizaz/system/security/currentAuthorization";
const std::string kLookup = "GET /brenvold/api/v1/devices/unbounded";
const std::string kWorkflow = "GET /brenvold/api/v1/workflows";
const std::string kApps = "GET /brenvold/api/v1/apps";

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LoginChainTest : public DataManagerTest {};

TEST_F(LoginChainTest, PasswordLoginRunsTheChainInOrderAndAnswersOnce) {
  loginWithPassword("emma.employee", "demo-emma-2024");

  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  // A device that is not enrolled yet has the lookup in its chain, between the current user and
  // the workflows.
  EXPECT_CHAIN(kLogin, kSettings, kUser, kLookup, kWorkflow, kApps);
  EXPECT_TRUE(manager->chain().isLoggedIn());
  ASSERT_TRUE(manager->models().userModel() && manager->models().serverSettings() &&
              manager->models().applicationList());
  EXPECT_EQ(settings->currentUser(), "emma.employee");
  EXPECT_EQ(settings->currentUrl(), server->baseUrl());
  // The lookup bound the new tablet: its key and uuid are stored with the session's server.
  EXPECT_EQ(settings->managedDeviceUuid(), "12000000-0000-4000-8000-000000000006");
  EXPECT_EQ(settings->managedDeviceKey(), "demo-device-key-6");
  EXPECT_EQ(settings->managedServerUrl(), server->baseUrl());
  // The update's path is not among kChainPaths, so EXPECT_CHAIN does not see it and it is counted
  // separately.
  EXPECT_TRUE(pumpUntil([&] {
    return log.count("PUT /brenvold/api/v1/devices/12000000-0000-4000-8000-000000000006") == 1;
  })) << "the device update runs in the chain once the device is known";
  EXPECT_GE(platform::ui::Application::shared().applicationIconBadgeNumber(), 0);
}

TEST_F(LoginChainTest, DeviceKeyLoginSendsNoLoginRequestAndTheChainCarriesTheDeviceHeaders) {
  enrol();
  loginManaged();

  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  // No login request, and no enrolment lookup on an enrolled device.
  EXPECT_CHAIN(kSettings, kUser, kWorkflow, kApps);
  // The device is known from the start here, so its update goes out without a lookup before it.
  EXPECT_TRUE(pumpUntil([&] { return log.count("PUT /brenvold/api/v1/devices/" + kEnrolledDevice) == 1; }));
  EXPECT_TRUE(manager->chain().isLoggedIn());
}

TEST_F(LoginChainTest, SingleSignOnCookiesStartTheChainAndASecondReportStartsNoSecondOne) {
  // Plays the part of the web view: it logs in directly at the server, outside the app's own
  // connections, to obtain real session cookies.
  httplib::Client client("127.0.0.1", server->port());
  const nlohmann::json body = {
      {"userName", "rick.reviewer"}, {"password", "demo-rick-2024"}, {"orgaName", "demo-school"}};
  auto answer = client.Post("/vizaz/security/rest/auth/login?locale=en_US", body.dump(), "application/json");
  ASSERT_TRUE(answer && answer->status == 200);
  const auto url = platform::URL::fromString(server->baseUrl() + "/");
  platform::HTTPHeaderFields fields;
  // The value comes first and the header name second.
  fields.setValue(answer->get_header_value("Set-Cookie"), "Set-Cookie");
  const auto cookies = cookiesWithResponseHeaderFields(fields, *url);
  ASSERT_FALSE(cookies.empty());

  // Names the recorder as the one to be answered; the chain itself starts with the first report of
  // cookies below.
  manager->beginLogin().loginWithSingleSignOnWithRequest(nullptr, recorder);
  manager->chain().singleSingOnLoginSuccededOnServer(server->baseUrl(), cookies);
  manager->chain().singleSingOnLoginSuccededOnServer(server->baseUrl(), cookies);  // while the chain runs
  pumpUntilAnswered(*recorder);
  manager->chain().singleSingOnLoginSuccededOnServer(server->baseUrl(), cookies);  // after it ended
  // A second chain started by mistake would need time to show, so the answers and the log are
  // checked once everything is idle.
  pumpUntil([&] { return idle(); });

  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  // One login request (the web view's), then one chain.
  EXPECT_CHAIN(kLogin, kSettings, kUser, kLookup, kWorkflow, kApps);
  ASSERT_TRUE(manager->models().userModel());
  // The user loaded by the chain has the rights of the account the cookies belong to.
  EXPECT_TRUE(manager->models().userModel()->isReviewer());
}

TEST_F(LoginChainTest, OnlyTheLoginAndTheAppListFailTheLoginAndEachLoginIsAnsweredOnce) {
  // A failed settings, current-user or review-workflow load hands on none and the chain goes on; a
  // failed login request or app list fails the login and keeps nothing of it.
  const std::vector<std::pair<std::string, bool>> steps = {{"POST /vizaz/security/rest/auth/login", false},
                                                           {"GET /brenvold/api/v1/settings", true},
                                                           {"GET /vizaz/system/security/currentAuthorization", true},
                                                           {"GET /brenvold/api/v1/workflows", true},
                                                           {"GET /brenvold/api/v1/apps", false}};
  // Each prefix is joined to a step, as in "status=500@GET /brenvold/api/v1/settings". Five steps
  // with four faults, less the one skipped below, make 19 logins.
  const std::vector<std::string> faults = {"status=500@", "status=403@", "malformed@", "drop@"};
  for (const auto& [step, signsIn] : steps) {
    for (const auto& fault : faults) {
      if (step.rfind("POST", 0) == 0 && fault == "malformed@") continue;  // the login judges the status only
      SCOPED_TRACE(fault + step);
      auto rule = demo::FaultRule::parse(fault + step);
      ASSERT_TRUE(rule);
      // Leaves one fault in force for each round, so the outcome can be put down to the step under
      // test.
      server->clearFaults();
      server->addFault(*rule);
      // Drops what an earlier round has signed in, so models found afterwards belong to this
      // attempt.
      manager->logout();
      // A new recorder for each round, so the count of answers starts at zero.
      auto attempt = std::make_shared<LoginRecorder>();
      ASSERT_TRUE(manager->beginLogin().loginWithUser("emma.employee", "demo-emma-2024", server->baseUrl(), attempt));
      pumpUntilAnswered(*attempt);
      // The first answer ends the wait above; pumping on until idle lets a second one arrive and
      // be counted.
      pumpUntil([&] { return idle(); });
      ASSERT_EQ(attempt->answers.size(), 1u);
      // Once the login is answered the chain lets go of its delegate, so later loads have nobody
      // to answer.
      EXPECT_FALSE(manager->chain().loginDelegate());
      if (signsIn) {
        EXPECT_EQ(attempt->answers[0], "succeeded");
        EXPECT_TRUE(manager->chain().isLoggedIn());
        EXPECT_TRUE(manager->models().applicationList());
        // The counts add up over the rounds. A chain that stopped after the workflows would leave
        // the app list's count behind.
        EXPECT_EQ(log.count(kApps), log.count(kWorkflow)) << "the chain reached the app list";
      } else {
        // Tests for the prefix only, since an answer may carry more text after "failed".
        EXPECT_EQ(attempt->answers[0].rfind("failed", 0), 0u);
        EXPECT_FALSE(manager->chain().isLoggedIn() && manager->models().applicationList());
        // Settings and user were already loaded when the app list failed, so these checks show
        // that they are taken back.
        EXPECT_FALSE(manager->models().userModel());
        EXPECT_FALSE(manager->models().serverSettings());
        EXPECT_FALSE(modernManager()->currentAuthorization());
      }
      GrayscaleAlertView::cancelVisibleAlertViews();
    }
  }
  server->clearFaults();
  manager->logout();
  // Uses the fixture's recorder, which has heard nothing so far, so a single "succeeded" is
  // expected.
  loginWithPassword("emma.employee", "demo-emma-2024");
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"})) << "a clean login still works after the cuts";
}

TEST_F(LoginChainTest, ALogoutWhileTheChainRunsAnswersTheLoginOnceAsAFailure) {
  ASSERT_TRUE(manager->beginLogin().loginWithUser("emma.employee", "demo-emma-2024", server->baseUrl(), recorder));
  // Loaded settings mean that the chain is under way with its later loads still ahead, which is
  // the state the logout has to interrupt.
  ASSERT_TRUE(pumpUntil([&] { return manager->models().serverSettings() != nullptr; }));
  platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification);
  // Checked without a pump: the logout itself answers the login, before any of the running loads
  // can end.
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"failed"}));
  pumpUntil([&] { return idle(); });
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"failed"})) << "the loads still running answer nobody";
  // Loads that end after the logout must not put their models back into the closed session.
  EXPECT_FALSE(manager->models().applicationList());
  EXPECT_FALSE(manager->models().userModel());
}

TEST_F(LoginChainTest, TheLoginIsKeptInTheSettingsTheCoordinatorWasBuiltWith) {
  // Another store installed for the process after the coordinator was built: nothing of the login
  // goes there.
  const auto other =
      std::make_shared<AppSettings>(std::make_shared<platform::UserDefaults>(), platform::Bundle::main());
  // Replaces the store for the whole process while the coordinator keeps the one it was given.
  AppSettings::slot().set(other);
  loginWithPassword("emma.employee", "demo-emma-2024");
  // Put back before the first assertion, since a failing ASSERT leaves the test and would
  // otherwise leave the other store installed.
  AppSettings::slot().set(settings);
  ASSERT_EQ(recorder->answers, (std::vector<std::string>{"succeeded"}));
  // One store with what it should hold afterwards; nullopt means that the login wrote nothing
  // there.
  struct Row {
    const char* store;
    std::shared_ptr<AppSettings> settings;
    std::optional<std::string> user, server;
  } rows[] = {
      {"the coordinator's", settings, "emma.employee", server->baseUrl()},
      {"the one installed later", other, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.store);
    EXPECT_EQ(row.settings->currentUser(), row.user);
    EXPECT_EQ(row.settings->currentUrl(), row.server);
  }
}

TEST_F(LoginChainTest, LoginErrorMessageSaysTheCauseItKnowsElseUnknownError) {
  /// Reads the error text when the failure arrives, as the login screen does: a login that failed
  /// after the server accepted it has left by then, and the next login has a user object of its own.
  struct MessageRecorder : LoginHandlerDelegate {
    std::shared_ptr<DataManager> manager;
    std::vector<std::string> messages;
    // Recorded as text as well, so a login that succeeds against expectation shows up as a wrong
    // message.
    void loginSucceded() override { messages.emplace_back("succeeded"); }
    void loginFailedWithResponse(std::shared_ptr<URLConnection>) override {
      messages.push_back(manager->chain().loginErrorMessage());
    }
  };
  // Runs one login to its answer and returns everything recorded by then. Comparing the whole list
  // also catches a second answer.
  const auto login = [&](const std::string& password) {
    auto attempt = std::make_shared<MessageRecorder>();
    attempt->manager = manager;
    EXPECT_TRUE(manager->beginLogin().loginWithUser("emma.employee", password, server->baseUrl(), attempt));
    pumpUntil([&] { return !attempt->messages.empty(); });
    // Clears the alert of a failed login so that it does not stand over into the next one.
    GrayscaleAlertView::cancelVisibleAlertViews();
    return attempt->messages;
  };
  // Before any login there is no known cause, so the general text is given.
  EXPECT_EQ(manager->chain().loginErrorMessage(), localizedStringForKey("Login failed: Unknown error"));
  EXPECT_EQ(login("wrong"), std::vector<std::string>{localizedStringForKey("User auth failed")});

  // An app list that is no valid answer fails the login, which says so with that cause.
  server->addFault(*demo::FaultRule::parse("malformed@GET /brenvold/api/v1/apps"));
  const std::string notValid =
      platform::NetworkError(platform::NetworkError::Kind::badServerResponse).localizedDescription();
  // The expected text is the fixed opening followed by the network error's own description.
  EXPECT_EQ(login("demo-emma-2024"), std::vector<std::string>{"The app list could not be read: " + notValid});
  EXPECT_EQ(manager->chain().loginErrorMessage(), localizedStringForKey("Login failed: Unknown error"))
      << "the next login's user object knows nothing of the failed one";
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/apps"));
  // Unlike the malformed list, a plain 500 leaves no cause to name, so the message falls back to
  // the general text.
  EXPECT_EQ(login("demo-emma-2024"), std::vector<std::string>{localizedStringForKey("Login failed: Unknown error")});
}

}  // namespace
}  // namespace brenvold::testing
