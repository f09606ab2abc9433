// SPDX-License-Identifier: Apache-2.0
// Single sign-on through the program and the demo identity provider.
#include <gtest/gtest.h>

#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {
namespace {

class SingleSignOnJourneyTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    keepDeviceUnenrolled();
  }
};

TEST_F(SingleSignOnJourneyTest, ReviewerSignsInThroughTheIdentityProvider) {
  ASSERT_EQ(runJourney("07-single-sign-on.txt"), 0) << out.str();

  // The identity provider's page is a sheet over the login screen, on its own origin.
  const std::string provider = screenAfter("tap Login with School account");
  EXPECT_TRUE(printed(provider, "WebView #page \"http://localhost:")) << provider;
  const std::string menu = screenAfter("menu");
  EXPECT_FALSE(printed(menu, "WebView")) << menu;

  // The server: its entry page, the provider's sign-in and return, the session's landing page, the
  // user's authorization asked with that session, and the logout that ended it.
  EXPECT_EQ(log.requests({"/saml2/", "/oauth2/", "/idp/", "/login/sso/", "/brenvold/sso/",
                          "/vizaz/system/security/currentAuthorization", "/vizaz/security/rest/auth/"}),
            (std::vector<std::string>{"GET /saml2/authenticate/demo-school", "GET /idp/signin",
                                      "GET /idp/signin/complete", "GET /login/sso/callback",
                                      "GET /brenvold/sso/signed-in", "GET /vizaz/system/security/currentAuthorization",
                                      "POST /vizaz/security/rest/auth/logout"}));
  EXPECT_TRUE(printed(menu, "Label \"RICK REVIEWER\"")) << menu;
  EXPECT_TRUE(server->sessionUsers().empty());
}

}  // namespace
}  // namespace brenvold::testing
