// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginViewController.h"

#include <gtest/gtest.h>

#include "app/login/tests/LoginTestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace brenvold::testing {
namespace {

// Drives the real login screen inside a window, with the fake session and settings behind it. A
// test first scripts the fakes, then calls showScreen(), and then types and taps as a user would.
// View changes travel through the main queue, so the helpers pump before the views are checked.
// Logins stay open until the test answers them through session->wrapper().
class LoginScreenFlowTest : public LoginTest {
 protected:
  /// Shows the login screen in a navigation controller; its first appearance submits the start.
  void showScreen() {
    // Passes on the session and settings as they are now, so they must be replaced or scripted
    // before this call. Calling it again puts a new screen into the same window, which the looping
    // tests rely on.
    screen = std::make_shared<LoginViewController>(LoginServices{session, settings}, mainScreen);
    window->setRootViewController(std::make_shared<platform::ui::NavigationController>(screen));
    window->makeKeyAndVisible();
    pump();
  }
  /// Types into the one field and presses return.
  void enter(const std::string& text) {
    screen->textField->enterText(text);
    screen->textField->pressReturn();
    pump();
  }

  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
  std::shared_ptr<LoginViewController> screen;
};

TEST_F(LoginScreenFlowTest, FieldChangesWithEachStepAndBackReturns) {
  showScreen();
  auto& field = *screen->textField;
  EXPECT_FALSE(screen->contentView->isHidden());
  EXPECT_TRUE(screen->initializationIndicator->isHidden());
  EXPECT_EQ(field.placeholder(), "https://mdm.example.com");
  EXPECT_EQ(field.textContentType(), "URL");
  EXPECT_TRUE(screen->backButton->isHidden());
  EXPECT_FALSE(screen->submitButton->isEnabled());  // empty field
  // Calls the delegate method directly, as the field would on return.
  EXPECT_EQ(screen->textFieldShouldReturn(field), false);
  EXPECT_TRUE(session->calls.empty());  // return on an empty field submits nothing

  // No custom settings are scripted, so the request for them fails and the flow falls back to
  // asking for a user name.
  enter("mdm.test");
  EXPECT_EQ(field.placeholder(), "User name or e-mail");
  EXPECT_FALSE(field.isSecureTextEntry());
  EXPECT_FALSE(screen->backButton->isHidden());
  EXPECT_TRUE(screen->savePasswordView->isHidden());

  enter("alice");
  EXPECT_EQ(field.placeholder(), "Password");
  EXPECT_TRUE(field.isSecureTextEntry());
  EXPECT_EQ(field.textContentType(), "password");
  EXPECT_FALSE(screen->savePasswordView->isHidden());
  EXPECT_EQ(screen->submitButton->titleForState(platform::ui::ControlState::normal), "Login");

  // The result is read from the state, not the switch, to show that the tap got through to the
  // view model. The cast relies on the password step checked just above.
  screen->savePasswordSwitch->tap();
  EXPECT_TRUE(static_cast<EnterPasswordState&>(*screen->loginViewModel()->state()).savePassword());

  screen->backButton->tap();
  pump();
  EXPECT_EQ(field.placeholder(), "User name or e-mail");
  EXPECT_EQ(field.text(), "alice");
  screen->backButton->tap();
  pump();
  // The step comes back with the completed URL, not with "mdm.test" as it was typed.
  EXPECT_EQ(field.text(), "https://mdm.test");
  EXPECT_TRUE(screen->backButton->isHidden());
}

TEST_F(LoginScreenFlowTest, ErrorLineShakesTheFieldOnlyWhenItAppears) {
  showScreen();
  enter("mdm.test");
  enter("alice");
  screen->textField->enterText("wrong");
  pump();
  // The failure below carries no text of its own; the line shown comes from the session's
  // loginErrorMessage(), so this must be set first.
  session->errorMessage = "User auth failed";
  screen->submitButton->tap();
  // No pump is needed after the tap: it reaches the session directly, which stores the delegate
  // that wrapper() returns.
  session->wrapper()->loginFailed(LoginHandlerWrapper::Failure{401, std::nullopt, std::nullopt});
  pump();
  EXPECT_EQ(screen->errorLabel->text(), "\u274C User auth failed");
  EXPECT_EQ(screen->errorLabel->alpha(), 1);
  EXPECT_EQ(screen->textField->layer().animations.count("position"), 1u);

  // Cleared so that an animation found later can only come from the second failure.
  screen->textField->layer().animations.clear();
  screen->submitButton->tap();
  session->wrapper()->loginFailed(LoginHandlerWrapper::Failure{401, std::nullopt, std::nullopt});
  pump();
  EXPECT_TRUE(screen->textField->layer().animations.empty());  // the line was visible already

  screen->textField->enterText("right");
  pump();
  EXPECT_EQ(screen->errorLabel->alpha(), 0);
}

TEST_F(LoginScreenFlowTest, SavePasswordRowHiddenOnSharedDevicesAndWithSingleSignOnConfigured) {
  for (int variant = 0; variant < 2; ++variant) {
    // A new session for each variant keeps the shared flag of the first out of the second, and it
    // has to be in place before showScreen() hands it over.
    session = std::make_shared<FakeLoginCoordinator>();
    if (variant == 0) {
      session->shared = true;
    } else {
      SingleSignOnConfiguration sso;
      sso.type = SingleSignOnType::webEAM;
      session->config->setSingleSignOn(std::make_shared<SingleSignOnConfiguration>(sso));
    }
    showScreen();
    enter("mdm.test");
    enter("alice");
    // The row is hidden in the user step too, so the test first makes sure the password step was
    // reached.
    EXPECT_EQ(screen->textField->placeholder(), "Password") << variant;
    EXPECT_TRUE(screen->savePasswordView->isHidden()) << variant;
  }
}

TEST_F(LoginScreenFlowTest, AutomaticLoginFailureOffersRetryAlsoOnForeground) {
  // A device key makes the screen try the automatic login at start; the false device record then
  // makes that attempt fail instead of leaving it unanswered.
  settings->deviceKey = "key";
  session->deviceRecord = false;
  showScreen();
  EXPECT_TRUE(screen->contentView->isHidden());
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Connection failed");

  // Emptied so that the comparison below shows exactly one new load.
  session->calls.clear();
  platform::NotificationCenter::defaultCenter().post(platform::ui::Application::willEnterForegroundNotification);
  pump();
  EXPECT_EQ(session->calls, std::vector<std::string>{"load device"});  // the automatic login ran again
  ASSERT_TRUE(screen->presentedViewController());                      // and failed again

  session->calls.clear();
  // The presented alert is fetched again, because the repeated failure may have put up a different
  // one.
  ASSERT_TRUE(std::dynamic_pointer_cast<platform::ui::AlertController>(screen->presentedViewController())
                  ->chooseAction("Retry"));
  pump();
  EXPECT_EQ(session->calls, std::vector<std::string>{"load device"});
}

TEST_F(LoginScreenFlowTest, FooterAndVersion) {
  // Covers text, an empty footer and no footer; the last two both hide the label.
  for (std::optional<std::string> footer :
       {std::optional<std::string>("Hello"), std::optional<std::string>(""), std::optional<std::string>()}) {
    session->config->setStartFooter(footer);
    showScreen();
    EXPECT_EQ(screen->footerLabel->isHidden(), !footer || footer->empty());
    EXPECT_EQ(screen->versionLabel->text(), "4.2.1");
  }
}

}  // namespace
}  // namespace brenvold::testing
