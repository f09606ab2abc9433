// SPDX-License-Identifier: Apache-2.0
// A shared tablet through the program: one user logs out from it, the next signs in and finds
// nothing of the first.
#include <gtest/gtest.h>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

class Journey08 : public EmployeeJourneyFixture {
 protected:
  static inline const std::string kSofiaUuid = "0b000000-0000-4000-8000-000000000005";

  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    configureSharedTablet();
  }
};

TEST_F(Journey08, NextUserFindsNothingOfTheFirst) {
  start(kTablet);
  ASSERT_EQ(sendJourney("08-shared-device-1.txt"), 0) << out.str();

  // Sam signed in on the tablet and logged out from it: the server names nobody on it, his session is
  // closed, and the program holds no cookie, password, user or catalogue of his.
  EXPECT_EQ(
      log.requests({"/vizaz/security/rest/auth/"}),
      (std::vector<std::string>{"POST /vizaz/security/rest/auth/login", "POST /vizaz/security/rest/auth/logout"}));
  demo::Json tablet = deviceRecord(kSharedTablet);
  EXPECT_EQ(tablet["sharedDeviceStatus"], "SHARED_USER_NOT_LOGGED_IN");
  EXPECT_FALSE(tablet.contains("user"));
  EXPECT_TRUE(server->sessionUsers().empty());
  EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());
  for (const auto& item : keychain->allItems()) {
    EXPECT_NE(item.account, "sam.student") << item.service;
    EXPECT_NE(item.data, platform::dataFromString("demo-sam-2024")) << item.service;
  }
  EXPECT_EQ(coordinator()->models().userModel(), nullptr);
  EXPECT_EQ(coordinator()->models().applicationList(), nullptr);
  const auto authorization = coordinator()->modern()->currentAuthorization();
  EXPECT_TRUE(!authorization || !authorization->user);

  ASSERT_EQ(sendJourney("08-shared-device-2.txt"), 0) << out.str();
  tablet = deviceRecord(kSharedTablet);
  EXPECT_EQ(tablet["sharedDeviceStatus"], "SHARED_USER_LOGGED_IN");
  EXPECT_EQ(tablet["user"], kSofiaUuid);
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kSofiaUuid});
  // Each sign-in was followed by the device's policy refresh of the waiting screen.
  EXPECT_EQ(log.count("POST /brenvold/api/v1/devices/" + kSharedTablet + "/policy/refreshes"), 2u);
  quit();

  // Sofia's whole session, from the login screen on, shows nothing of Sam.
  const std::string text = out.str();
  std::istringstream sofia(text.substr(text.find("> expect TextField \"\" placeholder=\"User name or e-mail\"")));
  for (std::string line; std::getline(sofia, line);) {
    if (line.rfind("> ", 0) == 0) continue;  // the script's own commands
    for (const char* trace : {"Sam", "SAM", "sam.student"}) EXPECT_FALSE(printed(line, trace)) << line;
  }
}

}  // namespace
}  // namespace brenvold::testing
