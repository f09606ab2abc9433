// SPDX-License-Identifier: Apache-2.0
// The program's driver loop on a script against the demo server on loopback, as scripts/run.sh runs it.
#include <gtest/gtest.h>

#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {
namespace {

class ProgramTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // As in scripts/run.sh: no unbound tablet is handed out, so the user stays unenrolled and the
    // menu offers the logout.
    keepDeviceUnenrolled();
  }
};

TEST_F(ProgramTest, DemoScriptLogsInThroughTheLoginScreenUsesTheMenuAndLogsOut) {
  ASSERT_EQ(run("tap Agree\n"
                "tap Next\n"
                "tap Login with School account\n"
                "tap Sign in as emma.employee\n"
                "menu\n"
                "select 4.1\n"
                "menu\n"
                "select 2.1\n"),
            0)
      << out.str() << err.str();

  // Launch: the login screen with the data-collection notice over it, the server preset.
  const std::string launch = screenAfter("screen");
  EXPECT_TRUE(printed(launch, "Data collection disclaimer")) << launch;
  const std::string serverStep = screenAfter("tap Agree");
  EXPECT_TRUE(printed(serverStep, "TextField \"" + server->baseUrl() + "\"")) << serverStep;
  EXPECT_FALSE(printed(serverStep, "Data collection disclaimer")) << serverStep;

  // The server names a single-sign-on provider; the identity provider's page lists the users.
  EXPECT_TRUE(printed(screenAfter("tap Next"), "Button #Submit \"Login with School account\""));
  const std::string provider = screenAfter("tap Login with School account");
  EXPECT_TRUE(printed(provider, "[Sign in as emma.employee]")) << provider;

  // Signed in: the side menu from the user's rights and the server's settings.
  const std::string menu = screenAfter("menu");
  for (const char* part : {"TableView #menu", "Label \"DEMO SCHOOL\"", "Cell 1.1 \"Apps\"", "Label \"EMMA EMPLOYEE\"",
                           "Cell 2.1 \"Logout\"", "Label \"BRENVOLD FILES\"", "Cell 3.1 \"Shares\"",
                           "Cell 3.2 \"Camera\"", "Cell 4.1 \"FAQ\""}) {
    EXPECT_TRUE(printed(menu, part)) << part << " missing in\n" << menu;
  }
  const std::string faq = screenAfter("select 4.1");
  EXPECT_TRUE(printed(faq, "NavigationBar [\"Menu\"] \"FAQ\"")) << faq;
  EXPECT_TRUE(printed(faq, "How do I get an app?")) << faq;

  // Logout: back at the login screen's first step, no menu left.
  const std::string loggedOut = screenAfter("select 2.1");
  EXPECT_TRUE(printed(loggedOut, "placeholder=\"https://mdm.example.com\"")) << loggedOut;
  EXPECT_TRUE(printed(loggedOut, "Button #Submit \"Next\"")) << loggedOut;
  EXPECT_FALSE(printed(loggedOut, "TableView #menu")) << loggedOut;

  // The server saw the sign-in, the session in use and the logout, in that order.
  const auto seen = log.requests({"/brenvold/sso/signed-in", "/vizaz/system/security/currentAuthorization",
                                  "/vizaz/security/rest/auth/logout"});
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /brenvold/sso/signed-in",
                                            "GET /vizaz/system/security/currentAuthorization",
                                            "POST /vizaz/security/rest/auth/logout"}));
}

TEST_F(ProgramTest, TheSignedInScreenOffersNoWayBackToTheLoginScreen) {
  start();
  ASSERT_EQ(send("tap Agree\ntap Next\ntap Login with School account\ntap Sign in as emma.employee\n"
                 "expect CollectionView #apps\nexpect-not \"Back\"\n"),
            0)
      << out.str();
  // Going back finds nothing to go back to; the user stays on the signed-in screen.
  EXPECT_EQ(send("back\n"), 1) << out.str();
  EXPECT_TRUE(printed(out.str(), "! nothing to go back to")) << out.str();
  EXPECT_EQ(send("expect CollectionView #apps\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"), 0) << out.str();
  quit();
}

TEST_F(ProgramTest, AFailedCommandIsShownAndFailsTheScriptRun) {
  EXPECT_EQ(run("tap Agree\ntap Nowhere\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Nowhere"), "! nothing titled Nowhere")) << out.str();
  EXPECT_TRUE(log.requests({"/brenvold/sso/signed-in"}).empty());
}

}  // namespace
}  // namespace brenvold::testing
