// SPDX-License-Identifier: Apache-2.0
// An employee on an unenrolled phone: a kept password logs her in at the next start, she logs out,
// and once the password changed on the server the start asks for it again with the error.
#include <gtest/gtest.h>

#include "app/session/BrenvoldKeychainManager.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

class Journey02 : public EmployeeJourneyFixture {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    keepDeviceUnenrolled();
  }
};

TEST_F(Journey02, KeptPasswordLogsInAgainUntilItChangesOnTheServer) {
  ASSERT_EQ(runJourney("02-phone-saved-password-1.txt"), 0) << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 1u);

  ASSERT_EQ(runJourney("02-phone-saved-password-2.txt"), 0) << out.str();
  // Nothing typed: the second start logged in by itself, then logged out.
  EXPECT_EQ(log.requests({"/vizaz/security/rest/auth/"}),
            (std::vector<std::string>{"POST /vizaz/security/rest/auth/login", "POST /vizaz/security/rest/auth/login",
                                      "POST /vizaz/security/rest/auth/logout"}));
  EXPECT_TRUE(printed(screenAfter("menu", 2), "Label \"EMMA EMPLOYEE\""));

  server->inspect([](demo::DemoData& data) {
    demo::Json* emma = data.find("users", kEmmaUuid, "/user/uuid");
    ASSERT_TRUE(emma);
    (*emma)["password"] = "demo-emma-2025";
  });
  ASSERT_EQ(runJourney("02-phone-saved-password-3.txt"), 0) << out.str();
  const std::string passwordStep = screenAfter("screen", 3);
  EXPECT_TRUE(printed(passwordStep, "User auth failed")) << passwordStep;
  EXPECT_FALSE(printed(passwordStep, "TableView #menu")) << passwordStep;
  // One attempt with the kept password, then the typed one, which is kept now.
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), 4u);
  EXPECT_TRUE(printed(screenAfter("menu", 3), "Label \"EMMA EMPLOYEE\""));
  EXPECT_EQ(BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser("emma.employee", server->baseUrl()),
            "demo-emma-2025");
}

}  // namespace
}  // namespace brenvold::testing
