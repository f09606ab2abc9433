// SPDX-License-Identifier: Apache-2.0
// Installs through the manifest, push payloads and the return to the foreground.
#include "DataManagerFixture.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ApplicationsModel.h"
#include "app/support/StringHelpers.h"

namespace brenvold::testing {
namespace {

// Written as the request log stores a line, "METHOD /path", because count() compares whole lines.
// The same text also follows "drop@" to aim a fault at this request.
const std::string kManifest = "GET /brenvold/api/v1/apps/ios/manifest";

// Two views of an install on top of the session fixture: what the client may install, read from
// the held application list, and what the demo server has recorded for the enrolled device. Both
// need a server that runs, and installable() also needs a finished login, since the application
// list is null before that.
class DataManagerActivityTest : public DataManagerTest {
 protected:
  /// Versions of the catalogue this device can install now.
  DataManager::Versions installable() {
    DataManager::Versions out;
    for (const auto& version : manager->applicationList()->apps().allAppsSorted()) {
      // A version has to pass both checks. The sorted order is kept, so index 0 and 1 name the
      // same versions for the whole test.
      if (version->canInstallNativeApp() && version->isDeviceSupportedByApp()) out.push_back(version);
    }
    return out;
  }
  std::vector<std::string> installedIdentifiers() {
    std::vector<std::string> out;
    server->inspect([&](demo::DemoData& data) {
      // The lookup result is dereferenced unchecked, so the demo data must hold the enrolled
      // device. An app without an identifier adds an empty string and does not throw.
      for (const auto& app : (*data.find("devices", kEnrolledDevice, "/device/uuid"))["device"]["installedApps"]) {
        out.push_back(app.value("identifier", ""));
      }
    });
    return out;
  }
};

TEST_F(DataManagerActivityTest, TheQueueSendsOneManifestRequestAtATimeAndOpensTheLinkWithoutFollowingIt) {
  enrol();
  loginManaged();
  const auto versions = installable();
  ASSERT_GE(versions.size(), 2u);
  // Copies of the shared pointers, so both versions outlive the list they came from.
  const auto first = versions[0], second = versions[1];
  std::vector<std::string> bundles;
  // Notes the device and the first uuid of an install as the server sees it. This proves which
  // device asked, which the opened link alone does not show.
  server->setInstallHook([&](demo::DemoData&, const std::string& device, const std::vector<std::string>& uuids) {
    bundles.push_back(device + ":" + uuids.front());
  });

  // Nothing runs the main loop from here to the last check of the queue, so the first request
  // cannot finish in between and the second version is still waiting when it is looked at.
  EXPECT_TRUE(manager->installApp(first));
  EXPECT_FALSE(manager->installApp(first)) << "a version already installing is not queued again";
  manager->installApplications({second});
  EXPECT_EQ(manager->installApplications(), DataManager::Versions{second}) << "waits for the running request";
  // A version that only waits in the queue already counts as installing.
  EXPECT_TRUE(manager->isInstallingApp(*second));

  const auto& opened = platform::ui::Application::shared().openedUrls();
  // Waits for both effects, the two opened links and the empty installing list. The fixture made
  // the application active, so the list empties without a return to the foreground.
  ASSERT_TRUE(pumpUntil([&] { return opened.size() == 2 && manager->installingApplications().empty(); }));
  EXPECT_EQ(opened[0], "itms-services://?action=download-manifest&versions=" + *first->uuid());
  EXPECT_EQ(opened[1], "itms-services://?action=download-manifest&versions=" + *second->uuid());
  EXPECT_EQ(log.count(kManifest), 2u);
  // Order matters here: the first version's install reached the server before the second's.
  EXPECT_EQ(bundles, (std::vector<std::string>{kEnrolledDevice + ":" + *first->uuid(), kEnrolledDevice + ":" + *second->uuid()}));
  const auto installed = installedIdentifiers();
  EXPECT_NE(std::find(installed.begin(), installed.end(), *first->bundleId()), installed.end());
  // The install link is the platform's: nothing but the two manifest requests went out for it.
  EXPECT_TRUE(manager->installApplications().empty());
  EXPECT_FALSE(manager->manifestConnection());

  // A web clip is refused at once by its type. The version has no uuid, and none is needed for the
  // refusal.
  auto webLink = std::make_shared<AppVersionModel>();
  webLink->setType("WEBCLIP");
  EXPECT_FALSE(manager->installApp(webLink));
}

TEST_F(DataManagerActivityTest, VersionsStayInstallingUntilTheApplicationIsActiveAgain) {
  enrol();
  loginManaged();
  // at() throws on an empty list, so a catalogue with nothing to install fails the test and does
  // not read past the end.
  const auto version = installable().at(0);
  auto& application = platform::ui::Application::shared();
  application.resignActive();  // the install prompt takes the focus
  ASSERT_TRUE(manager->installApp(version));
  // Once the link is open and the request is gone, only the inactive application can still hold
  // the version in the installing list.
  ASSERT_TRUE(pumpUntil([&] { return application.openedUrls().size() == 1 && !manager->manifestConnection(); }));
  EXPECT_TRUE(manager->isInstallingApp(*version));

  const std::string update = "PUT /brenvold/api/v1/devices/" + kEnrolledDevice;
  // Login already sends a device update, so the count is taken as a baseline and compared by
  // difference.
  const auto updates = log.count(update);
  application.becomeActive();
  // Called by hand, because the fixture's recording delegate forwards only remote notifications to
  // the manager.
  manager->applicationDidBecomeActive();
  // Checked without running the loop: the list is emptied inside the call itself.
  EXPECT_FALSE(manager->isInstallingApp(*version));
  // Activation also updates the device: let that request end with the test.
  EXPECT_TRUE(pumpUntil([&] { return log.count(update) == updates + 1; }));
  // The update is logged before it is answered, so seeing it in the log is not yet its end.
  pumpUntil([&] { return idle(); });
  EXPECT_TRUE(pumpUntil([&] { return platform::RunLoop::main().runUntilIdle() == 0 && idle(); }));
}

TEST_F(DataManagerActivityTest, AFailedManifestRequestEndsTheInstallingList) {
  enrol();
  loginManaged();
  // The rule cuts the connection of the manifest request only, so the login before it and the list
  // stay usable.
  server->addFault(*demo::FaultRule::parse("drop@" + kManifest));
  const auto version = installable().at(0);
  ASSERT_TRUE(manager->installApp(version));
  ASSERT_TRUE(pumpUntil([&] { return !manager->manifestConnection(); }));
  // A failure takes the version out of the list just as a success does, otherwise it could not be
  // installed again.
  EXPECT_FALSE(manager->isInstallingApp(*version));
  EXPECT_TRUE(platform::ui::Application::shared().openedUrls().empty());
}

// Needs no server and no manager, since notificationMessage is static. It reads only the main
// bundle's string tables, which the test replaces with a small one of its own.
TEST(DataManagerNotificationTest, BannerTextOfPushPayloads) {
  // The process id keeps test processes that run side by side out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("banner-bundle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "en.lproj");
  // The stream is a temporary that closes at the end of this statement, so the table is complete
  // on disk before the bundle is made.
  std::ofstream(folder / "en.lproj" / "Localizable.strings")
      << "\"AppUpdated\" = \"%2$@ is now %1$@\";\n\"Notification\" = \"New message\";\n\"Hello\" = \"Hi\";\n";
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(folder));

  // An alert text or body is looked up as a key and stands for itself when unknown. For a loc-key
  // the arguments fill numbered places: with "2.0" and "Timetable", "%2$@ is now %1$@" gives
  // "Timetable is now 2.0", and a missing second argument leaves an empty place. Payloads without
  // a usable text, even an array, get the "Notification" entry.
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {{{"aps", {{"alert", "Hello"}}}}, "Hi"},
      {{{"aps", {{"alert", "Unknown text"}}}}, "Unknown text"},
      {{{"aps", {{"alert", {{"loc-key", "AppUpdated"}, {"loc-args", {"2.0", "Timetable"}}}}}}}, "Timetable is now 2.0"},
      {{{"aps", {{"alert", {{"loc-key", "AppUpdated"}, {"loc-args", {"2.0"}}}}}}}, " is now 2.0"},
      // A key the tables do not have is no format: its placeholders stay as they are.
      {{{"aps", {{"alert", {{"loc-key", "%@ %n %s"}, {"loc-args", {"x"}}}}}}}, "%@ %n %s"},
      {{{"aps", {{"alert", {{"body", "Hello"}}}}}}, "Hi"},
      {{{"aps", {{"alert", {{"title", "no body"}}}}}}, "New message"},
      {{{"COMMAND", "STATE_COMPLIANT"}}, "New message"},
      {nlohmann::json::array(), "New message"},
  };
  // EXPECT and not ASSERT, so that a failing case still reaches the clean-up below.
  for (const auto& [payload, banner] : cases) EXPECT_EQ(DataManager::notificationMessage(payload), banner) << payload.dump();

  platform::Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(DataManagerActivityTest, PushCommandsActOnlyWhileSignedIn) {
  int complianceChanges = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      DataManager::kComplianceViolationsChangedNotification, nullptr, [&](const auto&) { ++complianceChanges; });
  // Takes the whole way of a push: server, application object, recording delegate, then the
  // manager's push handler.
  const auto deliver = [&](const nlohmann::json& payload) {
    server->sendPush(payload);
    for (const auto& push : server->takePushes()) platform::ui::Application::shared().deliverRemoteNotification(push);
  };

  // Before any login the withdrawal must neither reset the settings nor touch the screens.
  deliver({{"COMMAND", "STATE_WITHDRAWN"}, {"aps", {{"alert", "Withdrawn"}}}});
  EXPECT_TRUE(appDelegate->calls.empty());
  EXPECT_FALSE(settings->resetContent());
  ASSERT_EQ(platform::ui::UserNotificationCenter::current().pendingNotificationRequests().size(), 1u);
  EXPECT_EQ(platform::ui::UserNotificationCenter::current().pendingNotificationRequests()[0].content.body, "Withdrawn")
      << "the banner shows also without a session";

  enrol();
  loginManaged();
  const auto appLoads = log.count("GET /brenvold/api/v1/apps");
  // The number is how many compliance notifications the command should cause.
  const std::vector<std::pair<std::string, int>> complianceCommands = {
      {"STATE_COMPLIANT", 1}, {"STATE_NON_COMPLIANT", 1}, {"SOMETHING_ELSE", 0}};
  for (const auto& [command, changes] : complianceCommands) {
    const int before = complianceChanges;
    deliver({{"COMMAND", command}});
    EXPECT_EQ(complianceChanges - before, changes) << command;
    // Lets the reload end before the next push, so that three pushes can be counted as three
    // separate loads.
    pumpUntil([&] { return !manager->isApplicationListReloading(); });
  }
  EXPECT_TRUE(pumpUntil([&] { return log.count("GET /brenvold/api/v1/apps") == appLoads + 3; }))
      << "every payload reloads the app list";

  deliver({{"COMMAND", "STATE_WITHDRAWN"}});
  EXPECT_TRUE(settings->resetContent());
  // The exact list also proves that the three earlier commands moved no screen.
  EXPECT_EQ(appDelegate->calls, (std::vector<std::string>{"pop animated", "reload animated"}));
}

TEST_F(DataManagerActivityTest, TheForegroundReloadsAListOlderThanTenMinutes) {
  enrol();
  loginManaged();
  const auto appLoads = log.count("GET /brenvold/api/v1/apps");
  auto& loop = platform::RunLoop::main();

  // 599.9 seconds read as 10 minutes, so the age is not cut down to whole minutes.
  loop.advance(platform::Seconds(10 * 60 - 0.1));
  EXPECT_EQ(manager->applicationListAgeInMinutes(), 10);
  manager->applicationWillEnterForeground();
  // Gives a reload that starts slightly later the chance to show up, so the unchanged count means
  // something.
  loop.advance(platform::Seconds(0.1));
  pumpUntil([&] { return idle(); });
  EXPECT_EQ(log.count("GET /brenvold/api/v1/apps"), appLoads) << "ten minutes old: kept";

  // One more minute makes 660 seconds, age 11, the first whole minute past the limit.
  loop.advance(platform::Seconds(60));
  EXPECT_EQ(manager->applicationListAgeInMinutes(), 11);
  manager->applicationWillEnterForeground();
  loop.advance(platform::Seconds(0.1));
  EXPECT_TRUE(pumpUntil([&] { return log.count("GET /brenvold/api/v1/apps") == appLoads + 1; })) << "eleven: reloaded";
  // The age falls back to 0 only when the new list has arrived, not when its request is sent.
  EXPECT_TRUE(pumpUntil([&] { return manager->applicationListAgeInMinutes() == 0; }));
}

TEST_F(DataManagerActivityTest, UpdateDeviceSendsThePushStateOnlyWithAStoredDeviceUuid) {
  enrol();
  loginManaged();
  const std::string update = "PUT /brenvold/api/v1/devices/" + kEnrolledDevice;
  // The update sent during login is already counted here.
  const auto updates = log.count(update);
  manager->setApnToken("0a0b");
  manager->updateDevice();
  ASSERT_TRUE(pumpUntil([&] { return log.count(update) == updates + 1; }));
  // The request is logged as it arrives; its answer comes once the server has stored it.
  ASSERT_TRUE(pumpUntil([&] { return idle(); }));
  server->inspect([&](demo::DemoData& data) {
    const auto& properties = (*data.find("devices", kEnrolledDevice, "/device/uuid"))["device"]["properties"];
    EXPECT_EQ(properties.value("appPushToken", ""), "0a0b");
    // The server stores the push state as the text "true", not as a JSON boolean.
    EXPECT_EQ(properties.value("pushEnabled", ""), "true");
  });

  // Only the uuid goes and the device key stays, so the missing uuid alone must hold the update
  // back.
  settings->setManagedDeviceUuid(std::nullopt);
  manager->updateDevice();
  // Waits for quiet first, since a request still on its way would not be in the log yet.
  pumpUntil([&] { return idle(); });
  EXPECT_EQ(log.count(update), updates + 1);
}

}  // namespace
}  // namespace brenvold::testing
