// SPDX-License-Identifier: Apache-2.0
// What the coordinator does across its parts: the app list's arrival, the logout notification and
// the device update.
#include "DataManagerFixture.h"

#include "app/login/AppLoginCoordinator.h"
#include "app/login/LoginViewController.h"
#include "app/session/SessionNotifications.h"
#include "app/support/StringHelpers.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

// Puts faults on the demo server, posts notifications or changes the stored settings, and then
// checks what reaches the user, the app delegate and the server. Server answers arrive
// asynchronously, so checks on them follow a pump that waits for an alert, a log line or an idle
// state. The logout notification is checked straight after the post, without a pump, so its
// handling must be synchronous. Manager, settings, server and request log come from the fixture
// and keep their state through a test, which makes the order of steps inside each test matter.
TEST_F(DataManagerTest, AppListFailuresAlertWithTheirThreeTexts) {
  const auto message = [](const char* key) { return stringWithFormat("%@.", {localizedStringForKey(key)}); };
  // Collects the messages of the visible alerts and checks each title on the way. An alert without
  // a message counts as "", so it still shows up as a mismatch.
  const auto alertMessages = [] {
    std::vector<std::string> out;
    for (const auto& alert : GrayscaleAlertView::visibleAlertViews()) {
      EXPECT_EQ(alert->title(), localizedStringForKey("Loading Apps has failed"));
      out.push_back(alert->message().value_or(""));
    }
    return out;
  };

  server->addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/apps"));
  loginWithPassword("emma.employee", "demo-emma-2024");
  EXPECT_EQ(recorder->answers, (std::vector<std::string>{"failed"}));
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{message("Please try again")}));
  // An alert left standing would be collected again below and would end the next wait for an alert
  // at once.
  GrayscaleAlertView::cancelVisibleAlertViews();

  // With a list held, a failed reload keeps it and names the likely cause.
  server->clearFaults();
  loginWithPassword("emma.employee", "demo-emma-2024");
  ASSERT_TRUE(manager->models().applicationList());
  // Kept for the comparison after the failed reload. The assertion before it rules out that two
  // missing lists compare as equal.
  const auto held = manager->models().applicationList();
  settings->setManagedDeviceKey(std::nullopt);  // not enrolled
  // A dropped connection: a failing status would also end the session.
  server->addFault(*demo::FaultRule::parse("drop@GET /brenvold/api/v1/apps"));
  ASSERT_TRUE(manager->models().reloadAppsAndInstalledApps());
  ASSERT_TRUE(pumpUntil([&] { return !GrayscaleAlertView::visibleAlertViews().empty(); }));
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{message("Session has expired")}));
  EXPECT_EQ(manager->models().applicationList(), held);
  GrayscaleAlertView::cancelVisibleAlertViews();

  // The dropped connection is still in force; only the enrolment differs, and it turns the text
  // from "Session has expired" to "Connection failed".
  enrol();
  // The alert may appear before the reload counts as ended, so the next reload waits for that.
  pumpUntil([&] { return !manager->models().isApplicationListReloading(); });
  ASSERT_TRUE(manager->models().reloadAppsAndInstalledApps());
  ASSERT_TRUE(pumpUntil([&] { return !GrayscaleAlertView::visibleAlertViews().empty(); }));
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{message("Connection failed")}));
  // The two answers are those of the two logins above: the failed one and the one that brought the
  // list.
  EXPECT_EQ(recorder->answers.size(), 2u) << "reloads answer no login delegate";
}

TEST_F(DataManagerTest, TheLogoutNotificationEndsTheSessionAndShowsTheLoginScreen) {
  enrol();
  loginManaged();
  platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification, nullptr, {{"statusCode", 401}});
  EXPECT_FALSE(manager->models().userModel());
  EXPECT_FALSE(manager->models().applicationList());
  EXPECT_EQ(appDelegate->calls, (std::vector<std::string>{"reload"}));

  // With the login screen in front there is nothing to reload.
  auto window = std::make_shared<platform::ui::Window>();
  window->setRootViewController(std::make_shared<LoginViewController>(makeLoginServices(manager, settings), nullptr));
  platform::ui::Application::shared().setKeyWindow(window);
  platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification);
  EXPECT_EQ(appDelegate->calls.size(), 1u);
}

TEST_F(DataManagerTest, UpdateDeviceSendsThePushStateOnlyWithAStoredDeviceUuid) {
  enrol();
  loginManaged();
  const std::string update = "PUT /brenvold/api/v1/devices/" + kEnrolledDevice;
  // The login chain sends a device update of its own, so the test counts from here instead of from
  // zero.
  const auto updates = log.count(update);
  platform::ui::UserNotificationCenter::current().requestAuthorization(7, {});
  manager->push().setApnToken("0a0b");
  manager->user()->updateDevice();
  ASSERT_TRUE(pumpUntil([&] { return log.count(update) == updates + 1; }));
  // The request is logged as it arrives; its answer comes once the server has stored it.
  ASSERT_TRUE(pumpUntil([&] { return idle(); }));
  server->inspect([&](demo::DemoData& data) {
    // Both properties are stored as text, "true" included. The "" default makes a missing property
    // fail the comparison.
    const auto& properties = (*data.find("devices", kEnrolledDevice, "/device/uuid"))["device"]["properties"];
    EXPECT_EQ(properties.value("appPushToken", ""), "0a0b");
    EXPECT_EQ(properties.value("pushEnabled", ""), "true");
  });

  settings->setManagedDeviceUuid(std::nullopt);
  manager->user()->updateDevice();
  // Waiting for idle gives a wrongly sent update time to reach the log before the count is
  // compared.
  pumpUntil([&] { return idle(); });
  EXPECT_EQ(log.count(update), updates + 1);
}

TEST_F(DataManagerTest, NoAnswerOf400OrMorePassesBeforeTheFirstLogin) {
  ASSERT_FALSE(manager->chain().loginHandler()) << "no login handler before the first login";
  // Asked before any login: the server's login settings.
  const std::string path = "/brenvold/api/v1/settings/customLoginSettings";
  // Holds on to the finished connection, because its response is judged after the callback has
  // returned.
  struct Keep : URLConnectionDelegate {
    std::shared_ptr<URLConnection> answer;
    void connectionDidFinishLoading(URLConnection& connection) override { answer = connection.shared_from_this(); }
  };
  for (const auto& [fault, passes] : std::vector<std::pair<std::string, bool>>{
           {"", true}, {"status=404@", false}, {"status=422@", false}, {"status=500@", false}}) {
    SCOPED_TRACE(fault);
    server->clearFaults();
    // A row's prefix and the path form one rule, such as "status=404@GET
    // /brenvold/api/v1/settings/customLoginSettings". The first row sets no fault and is the
    // control.
    if (!fault.empty()) server->addFault(*demo::FaultRule::parse(fault + "GET " + path));
    auto keep = std::make_shared<Keep>();
    URLConnection::create(platform::URLRequest(*platform::URL::fromString(server->baseUrl() + path)), keep);
    ASSERT_TRUE(pumpUntil([&] { return keep->answer != nullptr; }));
    // An error status still arrives as a finished load, so it is this check that has to turn it
    // down.
    EXPECT_EQ(manager->user()->checkResponse(*keep->answer, false), passes);
  }
}

}  // namespace
}  // namespace brenvold::testing
