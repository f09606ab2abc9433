// SPDX-License-Identifier: Apache-2.0
// An employee's first login on a tablet: the enrolment binds it, compliance asks for an app, she
// installs it and the tablet is compliant.
#include <gtest/gtest.h>

#include "app/session/BrenvoldKeychainManager.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

using Journey01 = EmployeeJourneyFixture;

TEST_F(Journey01, PasswordLoginOnATabletEndsCompliantAfterInstallingTheRequiredApp) {
  ASSERT_EQ(deviceRecord(kUnboundTablet).value("installedApps", demo::Json::array()).size(), 0u);

  ASSERT_EQ(runJourney("01-tablet-compliance.txt", kTablet), 0) << out.str();

  // The menu of the enrolled tablet offers compliance in place of the logout.
  const std::string menu = screenAfter("menu");
  EXPECT_TRUE(printed(menu, "Cell 2.1 \"Compliance\"")) << menu;
  EXPECT_FALSE(printed(menu, "Logout")) << menu;
  EXPECT_TRUE(printed(screenAfter("select 2.1"), "Label \"Not compliant\""));
  // The install shows its outcome on its own: the rule screen gave way to the tablet's state.
  const std::string afterInstall = screenAfter("tap INSTALL");
  EXPECT_TRUE(printed(afterInstall, "Label \"Compliant\"")) << afterInstall;
  EXPECT_FALSE(printed(afterInstall, "Canteen Menu")) << afterInstall;

  // Server side: one password login, the lookup bound the tablet to Emma, the rules, the install
  // request, then the rules loaded anew once the application was in front again.
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 1u);
  const std::string rules = "/brenvold/api/v1/devices/" + kUnboundTablet + "/complianceViolations";
  EXPECT_EQ(log.requests({"/vizaz/security/rest/auth/login", "/brenvold/api/v1/devices/unbounded",
                          "/brenvold/api/v1/apps/ios/manifest", rules}),
            (std::vector<std::string>{"POST /vizaz/security/rest/auth/login", "GET /brenvold/api/v1/devices/unbounded",
                                      "GET " + rules, "GET /brenvold/api/v1/apps/ios/manifest", "GET " + rules}));
  const demo::Json tablet = deviceRecord(kUnboundTablet);
  EXPECT_EQ(tablet.value("user", ""), kEmmaUuid);
  const demo::Json installed = tablet.value("installedApps", demo::Json::array());
  ASSERT_EQ(installed.size(), 1u) << installed.dump();
  EXPECT_EQ(installed[0].value("identifier", ""), "com.example.demoschool.canteen");
  server->inspect([](demo::DemoData& data) {
    const demo::Json& rules = data["legacyCatalog"]["complianceViolations"][kUnboundTablet];
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].value("status", ""), "RESOLVED");
  });

  // The password was saved, as she asked.
  EXPECT_EQ(BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser("emma.employee", server->baseUrl()),
            "demo-emma-2024");
}

}  // namespace
}  // namespace brenvold::testing
