// SPDX-License-Identifier: Apache-2.0
// An enrolled tablet logs in with its device key; the server's push commands act on it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/session/AppSettings.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

/// The shipped script, cut before its first line that begins with `marker`.
std::pair<std::string, std::string> splitJourney(const std::string& name, const std::string& marker) {
  std::ifstream file(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "scripts" / "journeys" / name);
  std::stringstream text;
  text << file.rdbuf();
  const std::string script = text.str();
  const auto at = script.find("\n" + marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return {script.substr(0, at + 1), script.substr(at + 1)};
}

using Journey03 = EmployeeJourneyFixture;

TEST_F(Journey03, EnrolledTabletLogsInWithItsKeyAndFollowsPushCommands) {
  ASSERT_EQ(runJourney("01-tablet-compliance.txt", kTablet), 0) << out.str();
  const auto [beforePush, pushes] = splitJourney("03-tablet-device-key.txt", "push ");
  const auto firstStart = log.lines().size();
  const int keyRequestsBefore = deviceEntry(kUnboundTablet).value("deviceKeyRequests", 0);

  start(kTablet);
  ASSERT_EQ(send(beforePush), 0) << out.str();
  // Nothing typed, no password login: the requests of this start carried the device's key.
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin() + static_cast<std::ptrdiff_t>(firstStart), lines.end(),
                       "POST /vizaz/security/rest/auth/login"),
            0);
  EXPECT_GT(deviceEntry(kUnboundTablet).value("deviceKeyRequests", 0), keyRequestsBefore);
  EXPECT_TRUE(printed(screenAfter("select 2.1", 2), "Label \"Compliant\""));
  ASSERT_EQ(AppSettings::instance()->managedDeviceKey(), "demo-device-key-6");

  // An administrator asks for the app again; the push makes the tablet drop its rules and load
  // them anew.
  server->inspect([](demo::DemoData& data) {
    demo::Json& rule = data["legacyCatalog"]["complianceViolations"][kUnboundTablet][0];
    rule["status"] = "VIOLATED";
    rule["details"]["toInstall"] = demo::Json::array({{{"appUuid", "0e000000-0000-4000-8000-000000000002"},
                                                       {"displayName", "Canteen Menu"},
                                                       {"packageName", "com.example.demoschool.canteen"}}});
  });
  const std::string rules = "GET /brenvold/api/v1/devices/" + kUnboundTablet + "/complianceViolations";
  const auto loadsBefore = log.count(rules);
  ASSERT_EQ(send(pushes), 0) << out.str();
  EXPECT_EQ(log.count(rules), loadsBefore + 1);
  const std::string nonCompliant =
      screenAfter("push {\"aps\": {\"alert\": \"Compliance changed\"}, \"COMMAND\": \"STATE_NON_COMPLIANT\"}");
  EXPECT_TRUE(printed(nonCompliant, "Label \"Not compliant\"")) << nonCompliant;

  // Withdrawn: the login screen, and the device's key, uuid and server gone from the keychain.
  const std::string withdrawn =
      screenAfter("push {\"aps\": {\"alert\": \"Device withdrawn\"}, \"COMMAND\": \"STATE_WITHDRAWN\"}");
  EXPECT_TRUE(printed(withdrawn, "Button #Submit \"Next\"")) << withdrawn;
  EXPECT_FALSE(AppSettings::instance()->managedDeviceKey().has_value());
  EXPECT_FALSE(AppSettings::instance()->managedDeviceUuid().has_value());
  quit();
}

}  // namespace
}  // namespace brenvold::testing
