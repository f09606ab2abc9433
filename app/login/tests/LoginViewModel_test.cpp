// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginViewModel.h"

#include <gtest/gtest.h>

#include "app/login/tests/LoginTestSupport.h"

namespace brenvold::testing {
namespace {

// Tests the view model without any views. States and errors go straight into handleTransition,
// while typing and submitting go through textChanged and submit. The outcome is read from the
// model's state and error, the observer's counters and the session's list of calls. The
// constructor already makes a model from the default fakes, so a test that changes what
// makeModel() hands over has to call it again.
class LoginViewModelTest : public LoginTest {
 protected:
  LoginViewModelTest() { makeModel(); }

  /// Installs a password step reached from a user step.
  std::shared_ptr<EnterPasswordState> toPasswordStep() {
    // The user step goes in first so that the password step has a previous one to link to.
    // handleTransition also accepts errors; the explicit conversion selects the form for states.
    model->handleTransition(std::shared_ptr<LoginState>(std::make_shared<EnterUserState>("https://mdm.test")));
    auto password = std::make_shared<EnterPasswordState>("alice", "https://mdm.test");
    model->handleTransition(std::shared_ptr<LoginState>(password));
    // Delivers the updates caused by both transitions, so they do not mix with what the test does
    // next.
    pump();
    return password;
  }
};

TEST_F(LoginViewModelTest, ChangesInOnePassReachTheScreenAsOneUpdate) {
  // Delivers what creating the model left queued, so the baseline count is not raised by it later.
  pump();
  int before = observer->updates;
  model->setIsLoading(true);
  model->setError("late");
  EXPECT_EQ(observer->updates, before);  // nothing until the main queue runs
  pump();
  EXPECT_EQ(observer->updates, before + 1);
  // The flag has to drop after delivery, or the next change would not schedule an update of its
  // own.
  EXPECT_FALSE(model->isNotifying());

  model->setError(std::nullopt);  // a later pass gets its own update
  pump();
  EXPECT_EQ(observer->updates, before + 2);
}

TEST_F(LoginViewModelTest, SubmitWhileLoadingDoesNothing) {
  auto server = std::make_shared<EnterServerState>();
  model->handleTransition(std::shared_ptr<LoginState>(server));
  model->textChanged("mdm.test");
  // The answer to this submit waits in the main queue, so the model is still loading when the
  // second submit comes. One recorded request shows that the second was ignored.
  model->submit();
  model->submit();
  EXPECT_EQ(session->calls, std::vector<std::string>{"custom login settings https://mdm.test"});
  pump();
  EXPECT_FALSE(model->isLoading());
}

TEST_F(LoginViewModelTest, StepsLinkBackExceptTheInitialStateAndTheSameObject) {
  auto user = std::make_shared<EnterUserState>("https://mdm.test");
  model->handleTransition(std::shared_ptr<LoginState>(user));
  EXPECT_EQ(user->previous(), nullptr);  // the initial state is never linked
  model->handleTransition(std::shared_ptr<LoginState>(user));
  EXPECT_EQ(user->previous(), nullptr);  // nor a state to itself
  auto password = std::make_shared<EnterPasswordState>("alice", "https://mdm.test");
  model->handleTransition(std::shared_ptr<LoginState>(password));
  EXPECT_EQ(password->previous(), user);

  // Changed after the user step was first entered, so "carol" can appear there only if going back
  // reads the settings again.
  settings->user = "carol";
  model->back();
  EXPECT_EQ(model->state(), user);
  EXPECT_EQ(user->value(), "carol");  // entered again: start values read anew
  model->back();
  EXPECT_EQ(model->state(), user);  // the first step has nowhere to go back to
}

TEST_F(LoginViewModelTest, FailuresShowByStep) {
  // With `initial` the error arrives in the state makeModel() leaves; otherwise toPasswordStep()
  // runs first. The same error can thus be checked in both places.
  struct Case {
    std::string name;
    platform::ErrorPtr error;
    bool initial;
    std::string expectedState;
    std::optional<std::string> expectedError;
    int expectedAlerts;
  };
  auto declined = LoginError::termNotAccepted({"EULA", 1, "t"});
  std::vector<Case> cases = {
      {"declined terms at start give the first text step", declined, true, "EnterServerState", std::nullopt, 0},
      {"declined terms in the password step change nothing", declined, false,
       "EnterPasswordState alice https://mdm.test", std::nullopt, 0},
      {"a message at start shows the retry alert", LoginError::message("User auth failed"), true, "InitialState",
       std::nullopt, 1},
      {"a message in a step is its error line", LoginError::message("User auth failed"), false,
       "EnterPasswordState alice https://mdm.test", "User auth failed", 0},
      {"another error in a step reads Connection failed", std::make_shared<UnknownError>(), false,
       "EnterPasswordState alice https://mdm.test", "Connection failed", 0},
      {"an initialization failure shows the retry alert", std::make_shared<InitialState::InitializationError>(), true,
       "InitialState", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model starts each row from the initial state. The observer is shared by the rows, so
    // its failure count is set back by hand.
    makeModel();
    observer->initializationFailures = 0;
    if (!c.initial) toPasswordStep();
    // Nothing is pumped after this, so state, error line and alert must all be settled by the time
    // the call returns.
    model->handleTransition(c.error);
    EXPECT_EQ(describe(model->state()), c.expectedState);
    EXPECT_EQ(model->error(), c.expectedError);
    EXPECT_EQ(observer->initializationFailures, c.expectedAlerts);
    EXPECT_FALSE(model->isLoading());
  }
}

TEST_F(LoginViewModelTest, TypingClearsTheErrorLine) {
  toPasswordStep();
  // Puts up an error line first, so that there is something for typing to clear.
  model->handleTransition(LoginError::message("User auth failed"));
  model->textChanged("again");
  EXPECT_EQ(model->error(), std::nullopt);
  EXPECT_EQ(static_cast<TextEntryState&>(*model->state()).value(), "again");
}

TEST_F(LoginViewModelTest, LoggedInPushesTheMainScreenWithTheQuickAction) {
  std::shared_ptr<platform::ui::ViewController> made;
  // Set before makeModel() below, because the model made by the fixture's constructor was given no
  // factory.
  mainScreen = [&made](const std::shared_ptr<ShortcutItemHelper>&) {
    made = std::make_shared<platform::ui::ViewController>();
    return made;
  };
  makeModel();
  // The model finds this controller through the observer, so the observer has to be inside it
  // before the login state is entered.
  auto navigation = std::make_shared<platform::ui::NavigationController>(observer);
  model->handleTransition(std::shared_ptr<LoginState>(std::make_shared<LoggedInState>()));
  ASSERT_TRUE(made);
  EXPECT_EQ(navigation->topViewController(), made);
}

TEST_F(LoginViewModelTest, SingleSignOnAskingForAutoLoginSubmitsOnEntering) {
  SingleSignOnConfiguration sso;
  sso.type = SingleSignOnType::openIDConnect;
  sso.autoLogin = true;
  // No submit() follows: entering the state with autoLogin set starts the login by itself.
  model->handleTransition(
      std::shared_ptr<LoginState>(std::make_shared<SingleSignOnState>("https://mdm.test", std::nullopt, sso)));
  EXPECT_TRUE(model->isLoading());
  ASSERT_EQ(session->calls.size(), 1u);
  // A result of 0 means the entry starts with this text; the endpoint at its end is not compared.
  EXPECT_EQ(session->calls[0].rfind("login sso https://mdm.test", 0), 0u);
  // Answers through the wrapper, and the new state and the stored server URL are expected at once,
  // without a pump.
  session->wrapper()->loginSucceded();
  EXPECT_EQ(describe(model->state()), "LoggedInState");
  EXPECT_EQ(settings->url, "https://mdm.test");
  // The state was built without a user name, so none is stored.
  EXPECT_EQ(settings->user, std::nullopt);
}

TEST_F(LoginViewModelTest, ProviderBecomesSingleSignOnConfiguration) {
  using brenvoldkit::LoginProviderType;
  // The first value is the display name and ends up in the title; the second is the identifier and
  // ends the endpoint path. They differ in case here, so mixing them up would show.
  auto openId = singleSignOnConfiguration({"Corp", "corp", LoginProviderType::openID});
  ASSERT_TRUE(openId);
  EXPECT_EQ(openId->type, SingleSignOnType::openIDConnect);
  EXPECT_EQ(openId->endpoint, "/oauth2/authorization/corp");
  EXPECT_EQ(openId->localizedLoginTitle, "Login with Corp");
  // A provider chosen this way waits for the user, unlike the configuration with autoLogin in the
  // test above.
  EXPECT_EQ(openId->autoLogin, false);
  auto saml = singleSignOnConfiguration({"Campus", "campus", LoginProviderType::saml2});
  EXPECT_EQ(saml->type, SingleSignOnType::saml2);
  EXPECT_EQ(saml->endpoint, "/saml2/authenticate/campus");
  // A provider of the fallback type yields no configuration, so callers have to check the result
  // before using it.
  EXPECT_FALSE(singleSignOnConfiguration({"Legacy", "x", LoginProviderType::fallback}));
}

}  // namespace
}  // namespace brenvold::testing
