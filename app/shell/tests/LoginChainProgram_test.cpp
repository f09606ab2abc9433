// SPDX-License-Identifier: Apache-2.0
// The login's loads through the program: which failures fail a login, a logout while they run, and a
// quick action chosen between two sessions.
#include <gtest/gtest.h>

#include <set>

#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/SessionNotifications.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ShortcutItemHelper.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/testing/RecordingListener.h"

namespace brenvold::testing {
namespace {

const std::string kChainPasswordLogin =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "type Password demo-emma-2024\\n\n";

class LoginChainProgramTest : public EmployeeJourneyFixture {
 protected:
  void fail(const std::string& request) { server->addFault(*demo::FaultRule::parse("status=500@" + request)); }

  /// The names of the stored settings and the keychain's items: what a login left on the device.
  std::set<std::string> storedState() {
    std::set<std::string> state;
    const auto defaults = platform::UserDefaults::standard()->dictionaryRepresentation();
    for (const auto& [key, value] : defaults) state.insert("defaults " + key);
    for (const auto& item : keychain->allItems())
      state.insert("keychain " + item.service + " " + item.account.value_or(""));
    return state;
  }

  /// What the program printed after the last command.
  std::string lastScreen() const {
    const std::string text = out.str();
    const auto command = text.rfind("\n> ");
    return text.substr(command == std::string::npos ? 0 : text.find('\n', command + 1) + 1);
  }
};

TEST_F(LoginChainProgramTest, EveryLoadButTheAppListFailingStillSignsInWithoutThoseModels) {
  // Settings refused, the current user no JSON, the enrolment lookup broken off and the workflows
  // not found: each step hands on none and the chain goes on to the app list.
  keepDeviceUnenrolled();
  for (const char* rule :
       {"status=500@GET /brenvold/api/v1/settings", "malformed@GET /vizaz/system/security/currentAuthorization",
        "drop@GET /brenvold/api/v1/devices/unbounded", "status=404@GET /brenvold/api/v1/workflows"})
    server->addFault(*demo::FaultRule::parse(rule));
  start();
  ASSERT_EQ(send(kChainPasswordLogin + "expect Your account's details could not be loaded.\n"
                                       "expect NavigationBar [\"Menu\"]\n"
                                       "expect-not Login failed\nexpect-not Loading Apps has failed\n"),
            0)
      << out.str();

  // Each load was asked once and failed; the login went on to the app list and ended well.
  for (const char* request : {"GET /brenvold/api/v1/settings", "GET /vizaz/system/security/currentAuthorization",
                              "GET /brenvold/api/v1/devices/unbounded", "GET /brenvold/api/v1/workflows"}) {
    EXPECT_EQ(log.count(request), 1u) << request;
  }
  EXPECT_EQ(log.count("GET /brenvold/api/v1/apps"), 1u);
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/logout"), 0u);
  const std::string signedIn = screenAfter("type Password ********\\n");
  EXPECT_FALSE(printed(signedIn, "placeholder=\"Password\"")) << signedIn;
  ASSERT_TRUE(coordinator());
  EXPECT_TRUE(coordinator()->chain().isLoggedIn());
  EXPECT_TRUE(coordinator()->models().applicationList());
  // The session lacks what did not load: without the user, the app list asks for released
  // versions only.
  EXPECT_FALSE(coordinator()->models().serverSettings());
  EXPECT_FALSE(coordinator()->models().userModel());
  EXPECT_FALSE(coordinator()->models().reviewWorkflowModel());
  EXPECT_FALSE(coordinator()->chain().loginDelegate());
  const auto filter = platform::percentDecode(
                          ApplicationDownloadHandler::applicationsFilterFor(coordinator()->user()->catalogSession()))
                          .value_or("");
  EXPECT_NE(filter.find(R"({"fieldName":"versions.releaseStatus","type":"stringEnum","values":["RELEASE"]})"),
            std::string::npos)
      << filter;
  quit();
}

TEST_F(LoginChainProgramTest, AFailedAppListFailsTheLoginAndLeavesNothingASuccessfulOneWouldNot) {
  // The enrolment lookup binds the demo's unbound tablet, as a successful login would.
  fail("GET /brenvold/api/v1/apps");
  start();
  ASSERT_EQ(send(kChainPasswordLogin + "expect Loading Apps has failed\nexpect Please try again.\n"), 0) << out.str();
  EXPECT_FALSE(coordinator()->chain().isLoggedIn() && coordinator()->models().applicationList());
  EXPECT_FALSE(coordinator()->models().userModel());
  EXPECT_FALSE(coordinator()->models().serverSettings());
  EXPECT_FALSE(coordinator()->chain().loginDelegate());
  const auto authorization = coordinator()->modern()->currentAuthorization();
  EXPECT_TRUE(!authorization || !authorization->user);
  const auto afterFailure = storedState();
  ASSERT_EQ(send("alert OK\nexpect placeholder=\"Password\"\n"), 0) << out.str();

  // The same login, once the list arrives, leaves at least as much behind.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOnFault));
  ASSERT_EQ(send("type Password demo-emma-2024\\n\nexpect-not Loading Apps has failed\n"), 0) << out.str();
  ASSERT_TRUE(coordinator()->chain().isLoggedIn() && coordinator()->models().applicationList());
  const auto afterSuccess = storedState();
  quit();
  for (const auto& entry : afterFailure)
    EXPECT_TRUE(afterSuccess.count(entry)) << entry << " left by the failed login only";
}

TEST_F(LoginChainProgramTest, ALogoutWhileTheLoginLoadsAnswersTheLoginOnceAndTheScreenStopsLoading) {
  keepDeviceUnenrolled();
  // The logout arrives while the review workflow loads, as the shared-device check on activation
  // posts it.
  setOnRequest([](const std::string& request) {
    if (request != "GET /brenvold/api/v1/workflows") return;
    platform::RunLoop::main().post(
        [] { platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification); });
  });
  start();
  ASSERT_EQ(send(kChainPasswordLogin), 0) << out.str();
  setOnRequest(nullptr);

  // The login failed once; the chain stopped there; the screen is the login form, ready for input.
  EXPECT_EQ(log.count("GET /brenvold/api/v1/workflows"), 1u);
  EXPECT_EQ(log.count("GET /brenvold/api/v1/apps"), 0u);
  EXPECT_FALSE(coordinator()->chain().loginDelegate());
  EXPECT_FALSE(coordinator()->chain().isLoggedIn() && coordinator()->models().applicationList());
  const std::string screen = screenAfter("type Password ********\\n");
  EXPECT_TRUE(printed(screen, "placeholder=\"Password\"")) << screen;
  EXPECT_TRUE(printed(screen, "Button #Submit \"Login\"\n")) << "enabled again: " << screen;
  EXPECT_TRUE(printed(screen, "Login failed")) << screen;
  EXPECT_FALSE(printed(screen, "ActivityIndicator")) << screen;
  // The form takes the next login, which goes through.
  ASSERT_EQ(send("type Password demo-emma-2024\\n\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"), 0) << out.str();
  quit();
}

TEST_F(LoginChainProgramTest, ALoginRedirectedWithItsBodyToAnotherOriginSendsNothingThereAndFails) {
  keepDeviceUnenrolled();
  platform::Log::setDebugEnabled(true);
  // Another port on loopback is another origin.
  platform::testing::RecordingListener elsewhere;
  start();
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"), 0) << out.str();
  for (int status : {307, 308}) {
    SCOPED_TRACE(status);
    server->clearFaults();
    server->addFault(*demo::FaultRule::parse(kNoSingleSignOnFault));
    server->addFault(*demo::FaultRule::parse("redirect=" + std::to_string(status) + ":" + elsewhere.url("/collect") +
                                             "@POST /vizaz/security/rest/auth/login"));
    const std::size_t logins = log.count("POST /vizaz/security/rest/auth/login");
    ASSERT_EQ(send("type Password demo-emma-2024\\n\n"), 0) << out.str();
    EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), logins + 1);
    // The login failed on screen as a connection failure, and the form is there for another try.
    const std::string screen = lastScreen();
    EXPECT_TRUE(printed(screen, "Label \"❌ Connection failed\"")) << screen;
    EXPECT_TRUE(printed(screen, "placeholder=\"Password\"")) << screen;
    EXPECT_TRUE(printed(screen, "Button #Submit \"Login\"\n")) << screen;
    EXPECT_FALSE(coordinator()->chain().isLoggedIn());
    EXPECT_EQ(coordinator()->modern()->currentAuthorization(), nullptr);
  }
  quit();
  // Nothing reached the other origin: no request, so neither the password nor any body.
  EXPECT_EQ(elsewhere.received(), "");
  EXPECT_TRUE(elsewhere.connections().empty());
  for (const auto& line : logLines()) EXPECT_FALSE(printed(line, "demo-emma-2024")) << line;
}

TEST_F(LoginChainProgramTest, AQuickActionChosenAfterALogoutRunsAfterTheNextLoginOnItsMenu) {
  keepDeviceUnenrolled();
  start();
  ASSERT_EQ(send(kChainPasswordLogin + "menu\nselect 2.1\nexpect placeholder=\"https://mdm.example.com\"\n"), 0)
      << out.str();
  const auto helper = program()->delegate()->shortcutItemHelper();
  ASSERT_TRUE(helper);
  EXPECT_FALSE(helper->menuViewController()) << "the helper holds the menu of a logged-out session";

  // `help` names the types; one of another kind is refused and keeps the one chosen before.
  ASSERT_EQ(send("help\n"), 0);
  for (const char* type : ShortcutItemHelper::kTypes) EXPECT_TRUE(printed(out.str(), type)) << type;
  ASSERT_EQ(send(std::string("shortcut ") + ShortcutItemHelper::kUpdates + "\n"), 0) << out.str();
  EXPECT_EQ(send("shortcut bogus\n"), 1);
  EXPECT_TRUE(printed(screenAfter("shortcut bogus"),
                      std::string("! shortcut needs one of the types ") + ShortcutItemHelper::kApps + ", "))
      << out.str();
  ASSERT_EQ(send("tap Next\ntype \"User name or e-mail\" emma.employee\\n\ntype Password demo-emma-2024\\n\n"), 0)
      << out.str();
  const std::string shown = screenAfter("type Password ********\\n", 2);
  // The updates list, not the first item that a new container shows.
  EXPECT_TRUE(printed(shown, "[\"Update all\"")) << shown;
  ASSERT_TRUE(helper->menuViewController());
  quit();
}

TEST_F(LoginChainProgramTest, ATabletEnrolledAtItsLoginSignsItselfInAgainOnceARefusedAnswerEndedTheSession) {
  start(kTablet);
  // The login's enrolment lookup binds the tablet: its key is stored while the session runs.
  ASSERT_EQ(send(kChainPasswordLogin + "menu\nexpect Cell 2.1 \"Compliance\"\n"), 0) << out.str();
  const int keyRequestsAtLogin = deviceEntry(kUnboundTablet).value("deviceKeyRequests", 0);

  // The app list is refused with 401: the program logs out on the server (the cookie goes) and
  // the login screen signs the tablet in with its key. The list is served again from the logout on.
  server->addFault(*demo::FaultRule::parse("status=401@GET /brenvold/api/v1/apps"));
  setOnRequest([this](const std::string& request) {
    if (request != "POST /vizaz/security/rest/auth/logout") return;
    server->clearFaults();
    server->addFault(*demo::FaultRule::parse(kNoSingleSignOnFault));
  });
  ASSERT_EQ(
      send("wait 660\nbackground\nforeground\nwait 1\nexpect Alert \"Loading Apps has failed\"\nalert OK\nwait 1\n"
           "expect-not ActivityIndicator animating\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"
           "expect Cell 2.1 \"Compliance\"\n"),
      0)
      << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/logout"), 1u);
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 1u) << "no password login after the first";
  EXPECT_GT(deviceEntry(kUnboundTablet).value("deviceKeyRequests", 0), keyRequestsAtLogin)
      << "the device record and the login went with the tablet's key";
  quit();
}

TEST_F(LoginChainProgramTest, AQuickActionRunsOnceOnItsMenuAndAgainAfterTheNextLogin) {
  keepDeviceUnenrolled();
  start();
  ASSERT_EQ(send(kChainPasswordLogin + "shortcut " + ShortcutItemHelper::kUpdates + "\nexpect [\"Update all\"\n"), 0)
      << out.str();
  const auto helper = program()->delegate()->shortcutItemHelper();
  ASSERT_TRUE(helper);
  ASSERT_TRUE(helper->shortcutItem()) << "kept until another is chosen";

  // The camera's picker covers the main container; when it goes, the container appears again but
  // the kept action, run on its menu already, leaves the photo's preview in place.
  ASSERT_EQ(send("menu\nselect 3.2\nexpect System asks: camera access\naccess camera grant\n"
                 "expect System asks: microphone access\naccess microphone grant\nexpect Button \"Capture\"\n"
                 "capture photo\nexpect Button \"Retake\"\ntap Use\n"
                 "expect NavigationBar [\"Menu\"] \"Camera\" [\"Share\"] [\"Save\"] [\"Delete\"]\n"
                 "expect-not [\"Update all\"\n"),
            0)
      << out.str();

  // Logged out and in again: the new session's container runs it again.
  ASSERT_EQ(send("tap Menu\nselect 2.1\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nexpect [\"Update all\"\n"),
            0)
      << out.str();
  const std::string shown = screenAfter("type Password ********\\n", 2);
  EXPECT_TRUE(printed(shown, "[\"Update all\"")) << shown;
  quit();
}

}  // namespace
}  // namespace brenvold::testing
