// SPDX-License-Identifier: Apache-2.0
#include "app/login/InvitationAcceptanceViewController.h"

#include <gtest/gtest.h>

#include "LoginScreenTestSupport.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/ui/AlertController.h"

namespace brenvold {
namespace {

using brenvoldkit::InviteRequestError;
using platform::ui::AlertController;
using platform::ui::ViewController;

/// No session API: requests are made and kept but not sent, and the test answers them.
class InvitationScreenTest : public testing::LoginScreenTest {
 protected:
  // The login screen is the root that the invitation screen is presented over, so a test can tell
  // that the invitation was left by asking what the login screen still presents. The session's
  // message is the text the screen falls back on when a failure brings neither an error nor a
  // server message.
  InvitationScreenTest() {
    login = std::make_shared<ViewController>();
    show(login);
    session->errorMessage = "Connection failed";
  }
  // The locale override is process-wide, so it is dropped here; otherwise the French locale of the
  // licence test would reach tests that run later.
  ~InvitationScreenTest() override { platform::Locale::setCurrentForTesting(std::nullopt); }

  // The encoded token is percent-encoded so that no character of it can be read as query syntax.
  static platform::URLComponents link(const InvitationAcceptanceToken& token) {
    return *platform::URLComponents::fromString("https://invite.example/i?token=" +
                                                platform::percentEncodeQueryValue(token.encoded()));
  }
  // Sets the link before presenting, so the token is known when the screen appears. The idle run
  // lets what the appearance starts, such as the get request or the enrolment alert, settle before
  // the test looks.
  std::shared_ptr<InvitationAcceptanceViewController> present(const InvitationAcceptanceToken& token) {
    auto screen = std::make_shared<InvitationAcceptanceViewController>(services());
    screen->setUrlComponents(link(token));
    login->present(screen, false);
    platform::RunLoop::main().runUntilIdle();
    return screen;
  }
  // Null when nothing, or something other than an alert, is presented, so tests assert the result
  // before using it.
  std::shared_ptr<AlertController> alertOver(const ViewController& screen) {
    return std::dynamic_pointer_cast<AlertController>(screen.presentedViewController());
  }

  InvitationAcceptanceToken token{"u-1", "School", "one-time", "https://srv.example", "ivy@school.example"};
  std::shared_ptr<ViewController> login;
};

TEST_F(InvitationScreenTest, TheServersUserMustMatchTheToken) {
  auto screen = present(token);
  ASSERT_TRUE(screen->invitationGetRequest);
  EXPECT_EQ(screen->usernameTextField->text(), "ivy@school.example");
  // The e-mail matches the token and only the uuid differs ("someone-else" against "u-1"), so the
  // expired message can come from the uuid check alone.
  screen->requestSucceeded(screen->invitationGetRequest,
                           {{"user", {{"email", "ivy@school.example"}, {"uuid", "someone-else"}}}});
  auto alert = alertOver(*screen);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), InviteRequestError(InviteRequestError::Kind::invitationExpired).errorDescription());
  alert->chooseAction("Go to login");
  platform::RunLoop::main().runUntilIdle();
  // Checked on the login screen, not on the invitation screen: the action must close the
  // invitation itself, not just its alert.
  EXPECT_EQ(login->presentedViewController(), nullptr);
}

TEST_F(InvitationScreenTest, FailuresShowTheServerMessageTheErrorOrTheLoginError) {
  auto screen = present(token);
  screen->passwordTextField->enterText("secret-1");
  // Without a server message the error's own text is shown. The password typed above makes it
  // visible that a failure also clears that field.
  screen->requestFailed(screen->invitationGetRequest,
                        InviteRequestError::make(InviteRequestError::Kind::wrongHttpStatus), std::nullopt);
  EXPECT_EQ(screen->errorLabel->text(), "Wrong HTTP status");
  EXPECT_EQ(screen->passwordTextField->text(), "");
  screen->showError(nullptr, "Too short");
  EXPECT_EQ(screen->errorLabel->text(), "Too short");
  // With neither an error nor a message, the text comes from the session.
  screen->showError(nullptr, std::nullopt);
  EXPECT_EQ(screen->errorLabel->text(), "Connection failed");
  // An answer to a request the screen no longer holds is ignored.
  screen->requestFailed(nullptr, nullptr, "stale");
  EXPECT_EQ(screen->errorLabel->text(), "Connection failed");
}

TEST_F(InvitationScreenTest, TheFormNeedsEveryFieldAndTheLicence) {
  auto screen = present(token);
  screen->firstNameTextField->enterText("Ivy");
  screen->lastNameTextField->enterText("Invited");
  screen->passwordTextField->enterText("secret-1");
  // The user name was filled in from the token, so after the three entries above only the licence
  // is missing.
  EXPECT_FALSE(screen->acceptButton->isEnabled());
  screen->acceptEULAButton->tap();
  EXPECT_TRUE(screen->acceptButton->isEnabled());
  screen->usernameTextField->enterText("");
  EXPECT_FALSE(screen->acceptButton->isEnabled());
  // Calling the action directly bypasses the disabled button, which shows that the action checks
  // the form itself before making a request.
  screen->acceptInvitation();
  EXPECT_FALSE(screen->invitationUpdateRequest);
  screen->usernameTextField->enterText("ivy");
  screen->acceptEULAButton->tap();
  EXPECT_FALSE(screen->acceptButton->isEnabled());

  // The next tap switches the licence back on, so the form is complete again and only the device
  // key can make it invalid.
  settings->setManagedDeviceKey("device-key");
  screen->acceptEULAButton->tap();
  EXPECT_FALSE(screen->isFormValid());
}

TEST_F(InvitationScreenTest, LinksWithoutASafeTokenChangeNothingOrShowTheFailure) {
  auto screen = present(token);
  // Neither a token that gives no invitation nor a missing link replaces the current user or
  // writes to the error label.
  screen->setUrlComponents(*platform::URLComponents::fromString("https://invite.example/i?token=a-b_"));
  screen->setUrlComponents(std::nullopt);
  EXPECT_EQ(screen->userUuid(), "u-1");
  EXPECT_EQ(screen->errorLabel->text(), "");

  auto plain = token;
  // The new uuid would reveal that the link had been taken over. With a plain http host it is not:
  // the user stays "u-1" and the failure text appears.
  plain.userUUID = "u-2";
  plain.host = "http://srv.example";
  screen->setUrlComponents(link(plain));
  EXPECT_EQ(screen->userUuid(), "u-1");
  EXPECT_EQ(screen->errorLabel->text(), "Connection failed");
}

TEST_F(InvitationScreenTest, TheLicenceAddressFollowsTheLanguageAndOpensInABrowserSheet) {
  auto screen = present(token);
  // The locale changes after the screen was made, so the address has to be worked out at each
  // call. German has its own document, while French gets the English one; the host comes from the
  // token.
  platform::Locale::setCurrentForTesting(platform::Locale("de_DE"));
  EXPECT_EQ(screen->eulaUrl()->absoluteString(), "https://srv.example/brenvold/docs/EULA_DE.pdf");
  platform::Locale::setCurrentForTesting(platform::Locale("fr_FR"));
  EXPECT_EQ(screen->eulaUrl()->absoluteString(), "https://srv.example/brenvold/docs/EULA_EN.pdf");

  screen->eulaLabelTaped();
  auto sheet = std::dynamic_pointer_cast<platform::web::SafariViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  sheet->done();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(InvitationScreenTest, AnEnrolledDeviceIsToldAtEveryAppearance) {
  // The key must be stored before the screen is presented, because the alert is raised as the
  // screen appears.
  settings->setManagedDeviceKey("device-key");
  auto screen = present(token);
  auto alert = alertOver(*screen);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(),
            "This device is already enrolled in your organisation. Accept the invitation, then log in with your new "
            "account.");
}

}  // namespace
}  // namespace brenvold
