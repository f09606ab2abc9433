// SPDX-License-Identifier: Apache-2.0
// Terms of use through the program: a user who declines them stays out, one who accepts gets in.
#include <gtest/gtest.h>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

class TermsJourneyTest : public EmployeeJourneyFixture {
 protected:
  static inline const std::string kPaulUuid = "0b000000-0000-4000-8000-000000000008";
  static inline const std::string kPiaUuid = "0b000000-0000-4000-8000-00000000000a";

  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    // A phone: the enrolment lookup hands out no tablet.
    keepDeviceUnenrolled();
  }

  std::size_t pendingTermCount(const std::string& userUuid) {
    std::size_t count = 0;
    server->inspect([&](demo::DemoData& data) {
      if (const demo::Json* entry = data.find("users", userUuid, "/user/uuid")) count = (*entry)["pendingTerms"].size();
    });
    return count;
  }
};

TEST_F(TermsJourneyTest, DecliningKeepsAUserOutAndAcceptingLetsTheNextIn) {
  ASSERT_EQ(runJourney("05-terms.txt"), 0) << out.str();

  // Pia declined: the password step again, no error, no menu.
  const std::string declined = screenAfter("tap Cancel");
  EXPECT_TRUE(printed(declined, "placeholder=\"Password\"")) << declined;
  EXPECT_FALSE(printed(declined, "TableView #menu")) << declined;
  // Paul accepted: the terms screen is gone and the menu is his.
  const std::string menu = screenAfter("menu");
  EXPECT_FALSE(printed(menu, "Accept terms of use")) << menu;
  EXPECT_FALSE(printed(menu, "PIA")) << menu;

  // The server recorded Paul's acceptance and opened a session for him alone; Pia's terms are still
  // pending and she has no session.
  EXPECT_EQ(pendingTermCount(kPaulUuid), 0u);
  EXPECT_EQ(pendingTermCount(kPiaUuid), 1u);
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kPaulUuid});
  // Pia's one refused login is not repeated after declining; Paul's is, with the acceptance, and
  // only then is the session used.
  EXPECT_EQ(log.requests({"/vizaz/security/rest/auth/login", "/vizaz/system/security/currentAuthorization"}),
            (std::vector<std::string>{"POST /vizaz/security/rest/auth/login", "POST /vizaz/security/rest/auth/login",
                                      "POST /vizaz/security/rest/auth/login",
                                      "GET /vizaz/system/security/currentAuthorization"}));
}

}  // namespace
}  // namespace brenvold::testing
