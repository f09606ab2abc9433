// SPDX-License-Identifier: Apache-2.0
// Push payloads: their banner texts and the commands they carry.
#include "DataManagerFixture.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/session/SessionNotifications.h"

namespace brenvold::testing {
namespace {

// Checks how push payloads become banner texts and actions of the signed-in session. The first
// test calls the text function directly on a table of payloads, with a temporary strings table
// standing as the main bundle. The second sends each payload through the fixture's server, takes
// it off again and hands it to the application, then reads the pending notifications, an
// observer's count, the app delegate's calls and the request log. Its order matters: the withdrawn
// command comes once before enrolment and login and once after, so one command shows both
// outcomes.
class PushRouterTest : public DataManagerTest {};

TEST(PushRouterNotificationTest, BannerTextOfPushPayloads) {
  const auto folder = std::filesystem::temp_directory_path() / ("banner-bundle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "en.lproj");
  // The unnamed stream closes at the end of this statement, so the table is complete on disk
  // before the bundle is made. The format swaps its places: the arguments "2.0" and "Timetable"
  // give "Timetable is now 2.0", and with "2.0" alone the missing second argument becomes empty
  // text.
  std::ofstream(folder / "en.lproj" / "Localizable.strings")
      << "\"AppUpdated\" = \"%2$@ is now %1$@\";\n\"Notification\" = \"New message\";\n\"Hello\" = \"Hi\";\n";
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(folder));

  // A plain alert or a body is looked up as a key and otherwise shown as it stands. Payloads that
  // offer neither text nor loc-key, even one that is an array, get the table's "Notification"
  // entry, "New message".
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
  for (const auto& [payload, banner] : cases)
    EXPECT_EQ(PushRouter::notificationMessage(payload), banner) << payload.dump();

  platform::Bundle::setMainForTesting(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(PushRouterTest, PushCommandsActOnlyWhileSignedIn) {
  int complianceChanges = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kComplianceViolationsChangedNotification, nullptr, [&](const auto&) { ++complianceChanges; });
  const auto deliver = [&](const nlohmann::json& payload) {
    server->sendPush(payload);
    for (const auto& push : server->takePushes()) platform::ui::Application::shared().deliverRemoteNotification(push);
  };

  deliver({{"COMMAND", "STATE_WITHDRAWN"}, {"aps", {{"alert", "Withdrawn"}}}});
  EXPECT_TRUE(appDelegate->calls.empty());
  EXPECT_FALSE(settings->resetContent());
  ASSERT_EQ(platform::ui::UserNotificationCenter::current().pendingNotificationRequests().size(), 1u);
  EXPECT_EQ(platform::ui::UserNotificationCenter::current().pendingNotificationRequests()[0].content.body, "Withdrawn")
      << "the banner shows also without a session";

  enrol();
  loginManaged();
  // Taken after the login, so that requests made up to here are not counted among the three
  // reloads expected below.
  const auto appLoads = log.count("GET /brenvold/api/v1/apps");
  const std::vector<std::pair<std::string, int>> complianceCommands = {
      {"STATE_COMPLIANT", 1}, {"STATE_NON_COMPLIANT", 1}, {"SOMETHING_ELSE", 0}};
  for (const auto& [command, changes] : complianceCommands) {
    const int before = complianceChanges;
    deliver({{"COMMAND", command}});
    EXPECT_EQ(complianceChanges - before, changes) << command;
    // Each reload ends before the next command is delivered, which keeps the three list requests
    // apart and countable.
    pumpUntil([&] { return !manager->models().isApplicationListReloading(); });
  }
  EXPECT_TRUE(pumpUntil([&] { return log.count("GET /brenvold/api/v1/apps") == appLoads + 3; }))
      << "every payload reloads the app list";

  deliver({{"COMMAND", "STATE_WITHDRAWN"}});
  EXPECT_TRUE(settings->resetContent());
  EXPECT_EQ(appDelegate->calls, (std::vector<std::string>{"pop animated", "reload animated"}));
}

}  // namespace
}  // namespace brenvold::testing
