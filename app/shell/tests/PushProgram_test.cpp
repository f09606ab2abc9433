// SPDX-License-Identifier: Apache-2.0
// Pushes through the program: the user's consent to notifications, what the device reports of it,
// and the banner a push shows.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/components/NotificationHelper.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

using platform::ui::UserNotificationCenter;

// Plays pushes against the running program: a test sets the user's answer where it matters,
// launches with start(), feeds command lines through send() and ends with quit(). The program and
// the tests meet in the shared UserNotificationCenter and Application objects, so a test can
// inject an answer or a device token and read back requests and banners. Other results are read
// from the printed screens, the log, the server's device record or the settings file.
class PushProgramTest : public EmployeeJourneyFixture {
 protected:
  /// The device record's "pushEnabled" as the last device update left it.
  std::string reportedPushEnabled() {
    // Both lookups fall back to an empty value, so a device without a report yields "", which
    // equals neither "true" nor "false".
    const auto properties = deviceRecord(kUnboundTablet).value("properties", demo::Json::object());
    return properties.value("pushEnabled", "");
  }
};

TEST_F(PushProgramTest, RegistrationAsksTheUserAndHonoursARefusal) {
  // With the refusal first, a registration count kept across the two launches would still read 0,
  // then 1.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "refused");
    // The answer has to be in place before start(), because the launch itself asks for it.
    UserNotificationCenter::current().setAuthorizationAnswer(allowed);
    start();
    // 7 is 1 | 2 | 4, one bit per option; the request is the same whichever way the user answers.
    EXPECT_EQ(UserNotificationCenter::current().requestedAuthorizationOptions(), 7u) << "badge, sound and alert";
    EXPECT_EQ(platform::ui::Application::shared().remoteNotificationRegistrationCount(), allowed ? 1 : 0);
    quit();
  }
}

TEST_F(PushProgramTest, TheDeviceUpdateReportsWhatTheUserAllows) {
  UserNotificationCenter::current().setAuthorizationAnswer(true);
  start(kTablet);
  // The platform hands the application its device token after the registration.
  platform::ui::Application::shared().deliverDeviceToken({0x0a, 0x0b});
  // In these scripts `\\n` reaches the program as a backslash and an n inside the typed text,
  // while a plain `\n` ends the command.
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nmenu\nexpect Cell 2.1 \"Compliance\"\n"),
            0)
      << out.str();
  EXPECT_EQ(reportedPushEnabled(), "true");

  // The user turns notifications off in the system's settings and comes back to the application.
  UserNotificationCenter::current().setAuthorizationAnswer(false);
  // Signing in has already sent updates, so the count before the return is the baseline: exactly
  // one more may follow.
  const auto updates = log.count("PUT /brenvold/api/v1/devices/" + kUnboundTablet);
  ASSERT_EQ(send("background\nforeground\n"), 0) << out.str();
  EXPECT_EQ(log.count("PUT /brenvold/api/v1/devices/" + kUnboundTablet), updates + 1);
  EXPECT_EQ(reportedPushEnabled(), "false");
  quit();
}

TEST_F(PushProgramTest, APushShowsItsBannerTwoSecondsLaterThroughTheNotificationHelper) {
  start();
  // No wait separates the pushes, so the first banner is still pending when the second arrives.
  ASSERT_EQ(send("push {\"aps\":{\"alert\":\"First\"}}\npush {\"aps\":{\"alert\":\"Second\"}}\n"), 0) << out.str();
  auto& center = UserNotificationCenter::current();
  // The newer banner replaced the one still waiting.
  ASSERT_EQ(center.pendingNotificationRequests().size(), 1u);
  const auto& pending = center.pendingNotificationRequests()[0];
  EXPECT_EQ(pending.identifier, NotificationHelper::kIdentifier);
  // The literal pins the constant's value: changing kIdentifier alone would pass the check above
  // but fail here.
  EXPECT_EQ(pending.identifier, "kolvexa.notification");
  EXPECT_EQ(pending.content.body, "Second");
  EXPECT_EQ(pending.content.title, "");
  EXPECT_EQ(pending.timeInterval, 2.0);

  // 1.9 seconds stops just short of the 2.0 second delay; the further 0.1 reaches it exactly.
  ASSERT_EQ(send("wait 1.9\n"), 0);
  EXPECT_TRUE(center.deliveredNotifications().empty());
  ASSERT_EQ(send("wait 0.1\n"), 0);
  ASSERT_EQ(center.deliveredNotifications().size(), 1u);
  EXPECT_EQ(center.deliveredNotifications()[0].content.body, "Second");
  EXPECT_TRUE(center.pendingNotificationRequests().empty());
  quit();
}

TEST_F(PushProgramTest, TheBannerIsALineOfTheScreenFromItsArrivalUntilTheNextCommand) {
  start();
  ASSERT_EQ(send("push {\"aps\":{\"alert\":\"First\"}}\npush {\"aps\":{\"alert\":\"Hello banner\"}}\n"
                 "wait 1.9\nwait 0.1\nexpect Notification \"Hello banner\"\nscreen\n"),
            0)
      << out.str();
  EXPECT_FALSE(printed(screenAfter("wait 1.9"), "Notification")) << out.str();
  const std::string arrived = screenAfter("wait 0.1");
  // The newlines on both sides require the banner to be a whole line of its own.
  EXPECT_TRUE(printed(arrived, "\nNotification \"Hello banner\"\n")) << arrived;
  EXPECT_FALSE(printed(arrived, "First")) << "the newer banner replaced the waiting one: " << arrived;
  const std::string next = screenAfter("screen", 2);  // the first is the launch's
  EXPECT_FALSE(printed(next, "Notification")) << next;
  quit();
}

TEST_F(PushProgramTest, ABannersTextReachesTheScreenAsText) {
  start();
  // The JSON escapes decode to a terminal escape sequence that clears the screen and to a
  // right-to-left override.
  ASSERT_EQ(send("push {\"aps\":{\"alert\":\"Hello\\u001b[2J\\u202e banner\"}}\nwait 2\n"), 0) << out.str();
  const std::string arrived = screenAfter("wait 2");
  // The doubled backslashes expect the control characters spelled out as visible escapes.
  EXPECT_TRUE(printed(arrived, "\nNotification \"Hello\\u001b[2J\\u202e banner\"\n")) << arrived;
  EXPECT_FALSE(printed(out.str(), "\x1b")) << out.str();
  quit();
}

TEST_F(PushProgramTest, AUserWhoRefusedNotificationsGetsNoBanner) {
  UserNotificationCenter::current().setAuthorizationAnswer(false);
  start();
  // Waiting the full two seconds rules out a banner that is merely late.
  ASSERT_EQ(send("push {\"aps\":{\"alert\":\"Hello banner\"}}\nwait 2\nexpect-not Notification\n"), 0) << out.str();
  EXPECT_TRUE(UserNotificationCenter::current().deliveredNotifications().empty());
  EXPECT_TRUE(UserNotificationCenter::current().pendingNotificationRequests().empty());
  quit();
}

TEST_F(PushProgramTest, APushPayloadIsLoggedOnlyInPartAndOnlyAtDebugLevel) {
  // The filler makes the payload 2059 characters long, so the size looked for after "<" begins
  // with 2.
  const std::string filler(2000, 'f');
  const std::string push =
      "push {\"aps\":{\"alert\":\"Hi\"},\"pushMagic\":\"magic-4711\",\"filler\":\"" + filler + "\"}\n";
  start();
  ASSERT_EQ(send(push), 0) << out.str();
  platform::Log::setDebugEnabled(true);
  ASSERT_EQ(send(push), 0) << out.str();
  // The debug switch is static, so it is turned off again before the program quits.
  platform::Log::setDebugEnabled(false);
  quit();

  bool debugged = false;
  for (const auto& line : logLines()) {
    EXPECT_FALSE(printed(line, "magic-4711")) << line;
    EXPECT_FALSE(printed(line, filler)) << "the whole payload: " << line.substr(0, 200);
    // rfind with position 0 matches only at the line's start, which makes this a prefix test.
    if (line.rfind("debug", 0) != 0) {
      EXPECT_FALSE(printed(line, "\"aps\"")) << "a payload outside the debug log: " << line.substr(0, 200);
    } else if (printed(line, "didReceiveRemoteNotification: {")) {
      debugged = true;
      EXPECT_TRUE(printed(line, "<2")) << "the payload's size follows its start: " << line;
    }
  }
  // Without this, the loop would also pass if the payload were never logged at all.
  EXPECT_TRUE(debugged) << "the debug log shows the payload's start";
}

// The push-device map keeps user uuid -> push-device uuid on purpose: her next login on this server
// reuses that registration. Nothing else of hers stays in the settings.
TEST_F(PushProgramTest, AfterALogoutTheUsersUuidStaysOnlyWithTheDevicesPushRegistration) {
  keepDeviceUnenrolled();
  UserNotificationCenter::current().setAuthorizationAnswer(true);
  start();
  platform::ui::Application::shared().deliverDeviceToken({0x0a, 0x0b});
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nmenu\nexpect Cell 2.1 \"Logout\"\n"),
            0)
      << out.str();
  // The script above ends by expecting "Logout" in cell 2.1, so a shifted menu fails there instead
  // of selecting another entry here.
  ASSERT_EQ(send("select 2.1\n"), 0) << out.str();
  quit();
  // Read after quit(), so the check covers what remains on disk.
  std::ifstream file(dataHome() / "defaults" / "standard.json");
  ASSERT_TRUE(file.good());
  auto stored = nlohmann::json::parse(file)["values"];
  ASSERT_TRUE(stored.contains("pushDeviceUuids")) << stored.dump();
  // The uuid is a key nested under the server's base URL; a missing level becomes null, and
  // contains() then answers false.
  EXPECT_TRUE(stored["pushDeviceUuids"]["value"][server->baseUrl()]["value"].contains(kEmmaUuid)) << stored.dump();
  // With the one permitted entry removed, searching the serialized rest finds the uuid in any key
  // or value.
  stored.erase("pushDeviceUuids");
  EXPECT_FALSE(printed(stored.dump(), kEmmaUuid)) << stored.dump();
}

}  // namespace
}  // namespace brenvold::testing
