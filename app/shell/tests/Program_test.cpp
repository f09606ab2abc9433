// SPDX-License-Identifier: Apache-2.0
// The program's driver loop on a script against the demo server on loopback, as scripts/run.sh runs it.
#include <gtest/gtest.h>

#include "app/login/AppLoginCoordinator.h"
#include "app/login/LoginViewController.h"
#include "app/shell/tests/ProgramFixture.h"
#include "platform/ui/NavigationController.h"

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
  EXPECT_TRUE(printed(launch, "Ask your administrator how it is used.")) << launch;
  const std::string serverStep = screenAfter("tap Agree");
  EXPECT_TRUE(printed(serverStep, "TextField \"" + server->baseUrl() + "\"")) << serverStep;
  EXPECT_FALSE(printed(serverStep, "Ask your administrator how it is used.")) << serverStep;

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
  const auto seen = log.requests(
      {"/brenvold/sso/signed-in", "/vizaz/system/security/currentAuthorization", "/vizaz/security/rest/auth/logout"});
  EXPECT_EQ(seen,
            (std::vector<std::string>{"GET /brenvold/sso/signed-in", "GET /vizaz/system/security/currentAuthorization",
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

TEST_F(ProgramTest, TapFindsWhatIsOnScreenAndAsksWhichWhenATitleIsThereMoreThanOnce) {
  start();
  // The login steps carry their own Back button, which `back` presses.
  ASSERT_EQ(send("tap Agree\ntap Next\nexpect Login with School account\nback\nexpect "
                 "placeholder=\"https://mdm.example.com\"\n"),
            0)
      << out.str();
  ASSERT_EQ(
      send("tap Next\ntap Login with School account\ntap Sign in as emma.employee\nexpect CollectionView #apps\n"), 0)
      << out.str();

  // Three tiles offer Install: the command lists them and takes an index.
  EXPECT_EQ(send("tap Install\n"), 1);
  const std::string ambiguous = screenAfter("tap Install");
  for (const char* line :
       {"! Install is on screen 3 times; say which:\n",
        "    tap Install #1    Button #action \"Install\" in Cell 1.1 \"Timetable\" in Cell 3.1\n",
        "    tap Install #2    Button #action \"Install\" in Cell 1.1 \"Library\" in Cell 4.1\n",
        "    tap Install #3    Button #action \"Install\" in Cell 1.2 \"Timetable\" in Cell 4.1\n"}) {
    EXPECT_TRUE(printed(ambiguous, line)) << line << " missing in\n" << ambiguous;
  }
  EXPECT_EQ(send("tap Install #4\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Install #4"), "! Install #4: only 3 on screen")) << out.str();
  // A disabled control says so and why.
  EXPECT_EQ(send("tap Store\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Store"), "! Store is disabled: the organisation gave this app no link"))
      << out.str();
  EXPECT_EQ(send("tap Install #2\nexpect Deployed Library 1.2\n"), 0) << out.str();
  // While the notice is in front, the tiles behind it take no tap.
  EXPECT_EQ(send("tap Install #1\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Install #1"), "on the alert in front")) << out.str();

  // A tile is found by its title; so is the menu's Logout row.
  ASSERT_EQ(send("wait 3\ntap Timetable #1\nexpect NavigationBar\nexpect-not CollectionView #apps\n"), 0) << out.str();
  ASSERT_EQ(
      send("back\nexpect CollectionView #apps\nmenu\ntap Logout\nexpect placeholder=\"https://mdm.example.com\"\n"), 0)
      << out.str();
  quit();
}

TEST_F(ProgramTest, TheServerStepRefusesAnAddressOfAnotherSchemeAndGoesOnPastAServerThatDoesNotAnswer) {
  start();
  ASSERT_EQ(send("tap Agree\n"
                 "type https://mdm.example.com ftp://example.com\ntap Next\n"
                 "expect is not a server address: it must start with https:// (or http://).\n"
                 // Nothing listens on port 1 of loopback: the user step follows all the same, and the
                 // login says that the connection failed.
                 "type https://mdm.example.com http://127.0.0.1:1\ntap Next\n"
                 "expect placeholder=\"User name or e-mail\"\n"
                 "type \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\n"
                 "expect Label \"❌ Connection failed\"\n"
                 // The address was kept: the server step, shown again, starts from it.
                 "back\nback\n"
                 "expect TextField \"http://127.0.0.1:1\"\n"
                 // The right address goes on.
                 "type https://mdm.example.com " +
                 server->baseUrl() +
                 "\ntap Next\n"
                 "expect Login with School account\n"),
            0)
      << out.str();
  quit();
}

/// A keychain whose service is not there.
class UnavailableKeychain : public platform::security::InMemoryKeychain {
 public:
  using Result = platform::security::KeychainResult;
  static Result unavailable() { return {platform::security::kKeychainNotAvailable, "Keychain unavailable"}; }
  std::shared_ptr<platform::security::Keychain> withScope(std::optional<std::string>) const override {
    return std::make_shared<UnavailableKeychain>();
  }
  Result copyMatching(const platform::security::KeychainQuery&, platform::security::KeychainItem&) override {
    return unavailable();
  }
  Result copyAllMatching(const platform::security::KeychainQuery&,
                         std::vector<platform::security::KeychainItem>&) override {
    return unavailable();
  }
  Result add(const platform::security::KeychainQuery&, const std::vector<std::uint8_t>&) override {
    return unavailable();
  }
  Result update(const platform::security::KeychainQuery&, const std::vector<std::uint8_t>&) override {
    return unavailable();
  }
  Result remove(const platform::security::KeychainQuery&) override { return unavailable(); }
};

TEST_F(ProgramTest, APasswordTheKeychainCannotKeepIsSaidToBeNotSaved) {
  keychain = std::make_shared<UnavailableKeychain>();
  platform::security::Keychain::setShared(keychain);
  server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
  start();
  EXPECT_EQ(send(journeyScript("02-phone-saved-password-1.txt") +
                 "expect Your password was not saved: the keychain is not available.\n"),
            0)
      << out.str();
  // The switch is not kept on for a password that was not kept, and the keychain's absence is
  // logged once, not at every keychain call.
  const auto defaults = platform::UserDefaults::standard()->dictionaryRepresentation();
  EXPECT_EQ(defaults.count("savePassword"), 0u);
  quit();
  std::size_t unavailable = 0;
  for (const auto& line : logLines()) unavailable += line.find("Keychain unavailable") != std::string::npos ? 1 : 0;
  EXPECT_EQ(unavailable, 1u);
}

TEST_F(ProgramTest, TheLoginGoesThroughTheLoginCoordinatorTheRunBuiltWhichEndsWithTheRun) {
  struct Case {
    const char* login;
    std::string script;
    const char* request;
  };
  // Single sign-on first: the password login needs a server that offers none.
  const std::vector<Case> cases{
      {"single sign-on", "tap Agree\ntap Next\ntap Login with School account\ntap Sign in as emma.employee\n",
       "GET /brenvold/sso/signed-in"},
      // The journey ends in the open menu, which covers the store: its row goes back to it.
      {"password", journeyScript("02-phone-saved-password-1.txt") + "tap Apps\n",
       "POST /vizaz/security/rest/auth/login"},
  };
  for (const auto& [login, script, request] : cases) {
    SCOPED_TRACE(login);
    if (std::string(login) == "password") {
      server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
    }
    start();
    std::weak_ptr<LoginCoordinator> built;
    {
      const auto navigation =
          std::dynamic_pointer_cast<platform::ui::NavigationController>(program()->window()->rootViewController());
      ASSERT_TRUE(navigation && !navigation->viewControllers().empty());
      const auto screen = std::dynamic_pointer_cast<LoginViewController>(navigation->viewControllers().front());
      ASSERT_TRUE(screen);
      built = screen->loginViewModel()->session();
      ASSERT_NE(std::dynamic_pointer_cast<AppLoginCoordinator>(built.lock()), nullptr);
      EXPECT_EQ(built.lock()->newerSession(), coordinator()->modern()) << "the port is over the run's coordinator";
    }
    ASSERT_EQ(send(script + "expect CollectionView #apps\n"), 0) << out.str();
    EXPECT_EQ(log.count(request), 1u);

    // The session holds the login's delegate, which holds the login coordinator: both end with the run.
    std::weak_ptr<DataManager> session = coordinator();
    quit();
    EXPECT_TRUE(built.expired());
    EXPECT_TRUE(session.expired());
  }
}

TEST_F(ProgramTest, TheTeacherSeesTheEducationSectionOnATabletAndTheInvitedUserCannotSignInYet) {
  start({"--device", "tablet"});
  ASSERT_EQ(send("tap Agree\ntap Next\ntap Login with School account\n"
                 "expect Sign in as tara.teacher\nexpect-not Sign in as ivy.invited\n"
                 "tap Sign in as tara.teacher\nmenu\nexpect Label \"EDUCATION\"\nexpect Cell 1.1 \"Lesson\"\n"),
            0)
      << out.str();
  quit();
}

TEST_F(ProgramTest, TypedTextIsEchoedOnlyWhereAFieldOnScreenShowsIt) {
  server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
  start();
  const struct {
    std::string line;
    const char* echo;
    const char* says;
  } lines[] = {
      // No field takes it yet: a password typed a step too early.
      {"type Password SECRET-1\\n", "type Password ********\\n", "no field Password on screen"},
      {"type \"Password SECRET-2", "type ********", "unclosed quote"},
      {"tap Agree", "tap Agree", nullptr},
      // The server's field shows what is typed.
      {"type https://mdm.example.com " + server->baseUrl(), nullptr, nullptr},
      {"tap Next", "tap Next", nullptr},
      {"type \"User name or e-mail\" emma.employee", "type \"User name or e-mail\" emma.employee", nullptr},
      {"type Passwort SECRET-3", "type Passwort ********", "no field Passwort on screen"},
      {"type Password SECRET-4", "type Password ********", nullptr},
      // Slips: other blanks, the command in capitals, a quote left open or closed after the password.
      {"type\tPassword\tSECRET-5", "type Password ********", nullptr},
      {"TYPE  Password SECRET-6\\n", "TYPE Password ********\\n", "unknown command TYPE"},
      {"type \"Password SECRET-7", "type ********", "unclosed quote"},
      {"type \"Password SECRET-8\"", "type \"Password ********", "no field Password ******** on screen"},
      // A command word misspelt: one slip from `type` is `type`; after another word only a password
      // field's name on screen masks what follows (none is on screen here).
      {"tpye Password SECRET-9\\n", "tpye Password ********\\n", "unknown command tpye"},
      {"Typ \"Passwort SECRET-10", "Typ ********", "unknown command Typ"},
      // The field's name glued to the command word.
      {"typePassword SECRET-11\\n", "typePassword ********\\n", "unknown command typePassword"},
      {"tpyePasswort SECRET-12", "tpyePasswort ********", "unknown command tpyePasswort"},
      {"fill Password shown", nullptr, "unknown command fill"},
  };
  for (const auto& line : lines) {
    out.str("");
    send(line.line + "\n");
    const std::string echo = line.echo ? std::string(line.echo) : line.line;
    EXPECT_TRUE(printed(out.str(), "> " + echo + "\n" + (line.says ? std::string("! ") + line.says : "")))
        << line.line << "\n"
        << out.str();
    EXPECT_FALSE(printed(out.str(), "SECRET")) << out.str();
  }
  quit();
}

TEST_F(ProgramTest, TitlesAndFieldsMatchWithoutRegardToCaseWhereNothingMatchesAsTyped) {
  start();
  // On a phone the store's search field is #search.
  ASSERT_EQ(send("tap agree\ntap next\ntap login with school account\ntap sign in as EMMA.EMPLOYEE\n"
                 "type Search lib\ntap library\nexpect Label #description \"Library for the demo school.\"\n"),
            0)
      << out.str();
  const std::string searched = screenAfter("type Search lib");
  EXPECT_TRUE(printed(searched, "SearchBar #search \"lib\"")) << searched;
  EXPECT_FALSE(printed(searched, "\"Timetable\"")) << searched;
  ASSERT_EQ(send("menu\ntap LOGOUT\nexpect placeholder=\"https://mdm.example.com\"\n"), 0) << out.str();
  quit();
}

TEST_F(ProgramTest, TheMenuSaysWhatIsInFrontToCloseFirst) {
  start();
  ASSERT_EQ(send("tap Agree\ntap Next\ntap Login with School account\ntap Sign in as emma.employee\ntap Install #2\n"),
            0)
      << out.str();
  // The install's notice has nothing to answer: it goes by itself.
  EXPECT_EQ(send("menu\n"), 1);
  const std::string refused = screenAfter("menu");
  EXPECT_TRUE(
      printed(refused, "! the alert \"Deployed Library 1.2 via MDM\" is in front: the menu opens once it has gone\n"))
      << refused;
  EXPECT_FALSE(printed(refused, "TableView #menu")) << refused;
  EXPECT_EQ(send("wait 3\nmenu\nexpect TableView #menu\n"), 0) << out.str();
  quit();
}

TEST_F(ProgramTest, AFailedCommandIsShownAndFailsTheScriptRun) {
  EXPECT_EQ(run("tap Agree\ntap Nowhere\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Nowhere"), "! nothing titled Nowhere (\"help\" says what tap finds)"))
      << out.str();
  EXPECT_TRUE(log.requests({"/brenvold/sso/signed-in"}).empty());
}

}  // namespace
}  // namespace brenvold::testing
