// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginState.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/login/tests/LoginTestSupport.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::LoginProviderEntry;
using brenvoldkit::LoginProviderType;

// The provider's type chooses the sign-on path and its value ends it: this one leads to
// /oauth2/authorization/corp and the SAML one to /saml2/authenticate/campus.
const LoginProviderEntry kOpenId{"Corp", "corp", LoginProviderType::openID};
const LoginProviderEntry kSaml{"Campus", "campus", LoginProviderType::saml2};
// A type the login cannot use for single sign-on. Placed first in a list it sends the user to the
// manual steps, even when a usable provider follows.
const LoginProviderEntry kOtherProvider{"Legacy", "legacy", LoginProviderType::fallback};

/// One row of the login's transition table: set the fakes up, start in a state (the initial one
/// when none), submit, play the answers, and see where the login ends and what it asked for.
struct Transition {
  std::string name;
  // Runs before the model is made, so the model finds the fakes already set up.
  std::function<void(LoginTest&)> arrange = nullptr;
  std::function<std::shared_ptr<LoginState>()> start = nullptr;  // nullptr: the initial state
  std::optional<std::string> typed = std::nullopt;               // typed into the field before submitting
  bool saveSwitch = false;                                       // the save switch of a password step
  std::function<void(LoginTest&)> answer = nullptr;              // after the submit has settled
  std::string expectedState;
  // Only the calls made from the submit onwards, in order; those made while entering the start
  // state are cleared first.
  std::vector<std::string> expectedCalls = {};
  std::string expectedError = "";                           // the error line; "alert" when the retry alert is due
  std::optional<std::string> expectedField = std::nullopt;  // the text step's field at the end
};

// Lets GoogleTest name the row in a failure instead of dumping its bytes.
void PrintTo(const Transition& row, std::ostream* os) { *os << row.name; }

class LoginTransitionTest : public LoginTest, public ::testing::WithParamInterface<Transition> {};

// Returns what the fake session would report its result to, which in these tests is the model's
// login wrapper. The fake holds it weakly, so the result is null once the wrapper is gone.
std::shared_ptr<LoginHandlerDelegate> loginDelegate(LoginTest& t) {
  return static_cast<FakeLoginCoordinator&>(*t.model->session()).delegate.lock();
}

void succeed(LoginTest& t) { loginDelegate(t)->loginSucceded(); }

/// The server answers the login with `status` and the session's handler names `text`.
std::function<void(LoginTest&)> fail(std::int64_t status, const std::string& text) {
  // Captures by value, because the table outlives the arguments. The status decides what becomes
  // of a stored password: 401 deletes it and asks for a new one with the error shown, while 0,
  // meaning no answer came, keeps it and raises the retry alert.
  return [status, text](LoginTest& t) {
    // The text must be in place before the failure is delivered, since the wrapper reads it from
    // the session at that point.
    t.session->errorMessage = text;
    std::static_pointer_cast<LoginHandlerWrapper>(loginDelegate(t))
        ->loginFailed(LoginHandlerWrapper::Failure{status, std::nullopt, std::nullopt});
  };
}

// Builds the rows in the order of the login: the automatic start first, then the server, user and
// password steps, and finally single sign-on and the signed-in state. A field that a row leaves
// out keeps its default, so a row without a start begins in the initial state and a row without
// expected calls demands that there were none.
std::vector<Transition> transitionTable() {
  // The start states are made by functions, so each test gets its own object; a state takes typed
  // text and must not be shared between rows.
  auto server = [] { return std::make_shared<EnterServerState>(); };
  auto user = [] { return std::make_shared<EnterUserState>("https://mdm.test"); };
  // The password rows differ in what follows the login: saving on stores the password, saving off
  // deletes a stored one, and a shared device keeps it for the shared user instead. Nothing is
  // stored or deleted when the prompt is cancelled.
  auto password = [] { return std::make_shared<EnterPasswordState>("alice", "https://mdm.test"); };
  // Everything an automatic login needs: the save setting, the server, the user, and a password
  // filed under the server and user joined by a bar.
  auto storedCredentials = [](LoginTest& t) {
    t.settings->save = true;
    t.settings->url = "https://mdm.test";
    t.settings->user = "alice";
    t.session->passwords["https://mdm.test|alice"] = "secret";
  };
  // Copies the helper above into the lambda, as the rows run after this function has returned.
  auto withBiometrics = [=](LoginTest& t) {
    storedCredentials(t);
    t.biometrics->available = true;
  };
  // The returned function holds its own copy of the entries, so a row may pass a temporary list.
  // It serves both the rows that ask by server and the row that asks by user.
  auto providersEverywhere = [](const std::vector<LoginProviderEntry>& entries) {
    return [entries](LoginTest& t) { t.session->customLoginSettings[""] = providers(entries); };
  };
  // What every successful login does at its end, in this order. Steps particular to one kind of
  // login, such as saving the password or reloading the device, come before these.
  const std::vector<std::string> afterLogin = {"save sso credentials", "reload shares", "clear last shared"};
  // Joins two call lists; the first is taken by value so that it can be extended and returned.
  auto then = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  return {
      {.name = "DataCollectionNoticeThenAutomaticLogin",
       .arrange = [](LoginTest& t) { t.session->dataCollectionDue = true; },
       .answer =
           [](LoginTest& t) {
             // The notice has to be the only segue so far, and the login waits behind it.
             ASSERT_EQ(t.observer->segues, std::vector<std::string>{"DataCollectionViewController"});
             // The segue's sender carries the function that resumes the start. The cast needs that
             // exact type and throws otherwise, so a changed sender fails the row.
             std::any_cast<InitialState::Continuation>(t.observer->lastSender)(std::monostate{});
           },
       .expectedState = "EnterServerState"},
      {.name = "SharedDeviceWithoutUserAsksForUser",
       .arrange =
           [](LoginTest& t) {
             // The device is enrolled but shared and still lacks its user. The login therefore
             // stops at the user step with the enrolment's server, and no managed login is
             // started.
             t.settings->deviceKey = "key";
             t.settings->serverUrl = "https://enrol.test";
             t.session->shared = t.session->needsSharedLogin = true;
           },
       .expectedState = "EnterUserState https://enrol.test",
       .expectedCalls = {"load device"}},
      {.name = "EnrolledDeviceLogsInWithDeviceKey",
       .arrange = [](LoginTest& t) { t.settings->deviceKey = "key"; },
       .answer = succeed,
       .expectedState = "LoggedInState",
       .expectedCalls = then({"load device", "login managed", "reload device"}, afterLogin)},
      {.name = "DeviceRecordMissingFailsInitialization",
       .arrange =
           [](LoginTest& t) {
             t.settings->deviceKey = "key";
             // The device cannot be loaded, so the start ends where it began, with the retry alert
             // and without a login attempt.
             t.session->deviceRecord = false;
           },
       .expectedState = "InitialState",
       .expectedCalls = {"load device"},
       .expectedError = "alert"},
      {.name = "ConfiguredSingleSignOnWithUrl",
       .arrange =
           [](LoginTest& t) {
             SingleSignOnConfiguration sso;
             // Even an unknown type leads to single sign-on when the configuration brings an
             // endpoint and a server address. The dash in the expected state stands where a user
             // name would be.
             sso.type = SingleSignOnType::unknown;
             sso.endpoint = "/sso";
             t.session->config->setSingleSignOn(std::make_shared<SingleSignOnConfiguration>(sso));
             t.session->config->setUrl("https://sso.test");
           },
       .expectedState = "SingleSignOnState https://sso.test - /sso"},
      {.name = "SingleSignOnConfiguredWithoutUrlIgnoresStoredCredentials",
       .arrange =
           [=](LoginTest& t) {
             // Complete credentials are stored, yet no login call is expected: configured single
             // sign-on rules them out, and without an address the server has to be asked for.
             storedCredentials(t);
             SingleSignOnConfiguration sso;
             sso.type = SingleSignOnType::openIDConnect;
             t.session->config->setSingleSignOn(std::make_shared<SingleSignOnConfiguration>(sso));
           },
       .expectedState = "EnterServerState"},
      {.name = "StoredCredentialsWithoutBiometrics",
       .arrange = storedCredentials,
       .answer = succeed,
       .expectedState = "LoggedInState",
       .expectedCalls = then({"login alice secret https://mdm.test"}, afterLogin)},
      {.name = "StoredCredentialsRefusedAskForThePasswordWithTheError",
       .arrange = storedCredentials,
       .answer = fail(401, "User auth failed"),
       .expectedState = "EnterPasswordState alice https://mdm.test",
       .expectedCalls = {"login alice secret https://mdm.test", "delete password alice https://mdm.test"},
       .expectedError = "User auth failed",
       .expectedField = ""},
      {.name = "StoredCredentialsWithoutAnswerShowTheRetryAlert",
       .arrange = storedCredentials,
       .answer = fail(0, "Connection failed"),
       .expectedState = "InitialState",
       .expectedCalls = {"login alice secret https://mdm.test"},
       .expectedError = "alert"},
      {.name = "StoredCredentialsAfterBiometricPrompt",
       .arrange = withBiometrics,
       .answer =
           [](LoginTest& t) {
             // The prompt names the user whose password is about to be used.
             EXPECT_EQ(t.biometrics->reasons, std::vector<std::string>{"Login: alice"});
             t.biometrics->reply(true);
             // Lets the accepted prompt lead to the login, so that there is one to succeed.
             t.pump();
             succeed(t);
           },
       .expectedState = "LoggedInState",
       .expectedCalls = then({"login alice secret https://mdm.test"}, afterLogin)},
      {.name = "StoredCredentialsPromptCancelledGivesManualSteps",
       .arrange = withBiometrics,
       .answer = [](LoginTest& t) { t.biometrics->reply(false); },
       .expectedState = "EnterServerState"},
      {.name = "StoredCredentialsAfterExplicitLogoutAreNotUsed",
       .arrange =
           [=](LoginTest& t) {
             storedCredentials(t);
             // The credentials are complete here too, but after an explicit logout they must not
             // sign the user straight back in.
             t.session->loggedOut = true;
           },
       .expectedState = "EnterServerState"},
      {.name = "NothingStoredGivesServerStep", .expectedState = "EnterServerState"},
      {.name = "FixedServerGivesUserStep",
       .arrange =
           [](LoginTest& t) {
             t.session->config->setUrl("https://fixed.test");
             // A configured address that is not displayed cannot be edited, so the server step is
             // skipped.
             t.session->config->setUrlDisplay(false);
           },
       .expectedState = "EnterUserState https://fixed.test"},
      {.name = "ServerWithProviderGoesToSingleSignOn",
       .arrange = providersEverywhere({kOpenId}),
       .start = server,
       .typed = "mdm.test",
       .expectedState = "SingleSignOnState https://mdm.test - /oauth2/authorization/corp",
       .expectedCalls = {"custom login settings https://mdm.test"}},
      {.name = "ServerFirstProviderUnusableGoesToUser",
       .arrange = providersEverywhere({kOtherProvider, kOpenId}),
       .start = server,
       .typed = "http://mdm.test",
       .expectedState = "EnterUserState http://mdm.test",
       .expectedCalls = {"custom login settings http://mdm.test"}},
      {.name = "ServerWithFailingSettingsRequestGoesToUser",
       .start = server,
       .typed = "HTTPS://mdm.test",
       .expectedState = "EnterUserState https://HTTPS://mdm.test",
       .expectedCalls = {"custom login settings https://HTTPS://mdm.test"}},
      {.name = "UserWithProviderGoesToSingleSignOn",
       .arrange = providersEverywhere({kSaml}),
       .start = user,
       .typed = "bob",
       .expectedState = "SingleSignOnState https://mdm.test bob /saml2/authenticate/campus",
       .expectedCalls = {"custom login settings https://mdm.test user bob"}},
      {.name = "UserWithoutProviderGoesToPassword",
       .start = user,
       .typed = "bob",
       .expectedState = "EnterPasswordState bob https://mdm.test",
       .expectedCalls = {"custom login settings https://mdm.test user bob"}},
      {.name = "PasswordSavedAfterBiometricPrompt",
       .arrange = [](LoginTest& t) { t.biometrics->available = true; },
       .start = password,
       .typed = "pw",
       .saveSwitch = true,
       .answer =
           [](LoginTest& t) {
             // The prompt comes before the login because saving is switched on. The password
             // itself is saved only after the login succeeded, as the order of the expected calls
             // shows.
             t.biometrics->reply(true);
             t.pump();
             succeed(t);
           },
       .expectedState = "LoggedInState",
       .expectedCalls = then({"login alice pw https://mdm.test", "save alice https://mdm.test"}, afterLogin)},
      {.name = "PasswordPromptCancelledShowsError",
       .arrange = [](LoginTest& t) { t.biometrics->available = true; },
       .start = password,
       .typed = "pw",
       .saveSwitch = true,
       .answer = [](LoginTest& t) { t.biometrics->reply(false); },
       .expectedState = "EnterPasswordState alice https://mdm.test",
       .expectedError = "User auth failed"},
      {.name = "PasswordSaveOnWithoutBiometricsLogsInAtOnce",
       .start = password,
       .typed = "pw",
       .saveSwitch = true,
       .answer = succeed,
       .expectedState = "LoggedInState",
       .expectedCalls = then({"login alice pw https://mdm.test", "save alice https://mdm.test"}, afterLogin)},
      {.name = "PasswordSaveOffForgetsTheStoredPassword",
       .start = password,
       .typed = "pw",
       .answer = succeed,
       .expectedState = "LoggedInState",
       .expectedCalls =
           then({"login alice pw https://mdm.test", "delete password alice https://mdm.test"}, afterLogin)},
      {.name = "SharedDeviceKeepsThePasswordForTheSharedUser",
       .arrange = [](LoginTest& t) { t.session->shared = true; },
       .start = password,
       .typed = "pw",
       .saveSwitch = true,
       .answer = succeed,
       .expectedState = "LoggedInState",
       .expectedCalls = then({"login alice pw https://mdm.test", "save shared alice pw"}, afterLogin)},
      {.name = "SingleSignOnLogsInThroughTheWeb",
       .start =
           [] {
             // The user belongs to the state, but the recorded web login names just the server and
             // the endpoint.
             SingleSignOnConfiguration sso;
             sso.type = SingleSignOnType::openIDConnect;
             sso.endpoint = "/oauth2/authorization/corp";
             return std::make_shared<SingleSignOnState>("https://mdm.test", "bob", sso);
           },
       .answer = succeed,
       .expectedState = "LoggedInState",
       .expectedCalls = then({"login sso https://mdm.test /oauth2/authorization/corp"}, afterLogin)},
      {.name = "LoggedInStaysLoggedInAndEntersAgain",
       .start = [] { return std::make_shared<LoggedInState>(); },
       .expectedState = "LoggedInState",
       .expectedCalls = afterLogin},
  };
}

// Runs one row: arrange the fakes, make the model, enter the start state, type, submit, play the
// answer, then compare. The order matters, since each part relies on what the one before has set
// up.
TEST_P(LoginTransitionTest, EndsWhereTheTableSays) {
  const Transition& row = GetParam();
  if (row.arrange) row.arrange(*this);
  makeModel();
  if (row.start) model->handleTransition(row.start());  // installs and enters it
  if (row.typed) model->textChanged(row.typed);
  // Only the password step has the switch. It is set in every such row, also to off, so the
  // outcome does not depend on the step's initial value.
  if (auto* password = dynamic_cast<EnterPasswordState*>(model->state().get()))
    password->setSavePassword(row.saveSwitch);
  pump();
  // Entering the start state may already have called the session; clearing here leaves only what
  // the submit causes.
  session->calls.clear();
  model->submit();
  // Without this the prompt or login that the answer refers to might not have started yet.
  pump();
  if (row.answer) row.answer(*this);
  pump();

  EXPECT_EQ(describe(model->state()), row.expectedState);
  EXPECT_EQ(session->calls, row.expectedCalls);
  // Holds for every row: wherever the login ends, it must not be left loading.
  EXPECT_FALSE(model->isLoading());
  // A failed start is reported through the observer and leaves the error line empty; every other
  // failure uses the line and must not raise the alert.
  if (row.expectedError == "alert") {
    EXPECT_EQ(observer->initializationFailures, 1);
    EXPECT_EQ(model->error(), std::nullopt);
  } else {
    EXPECT_EQ(observer->initializationFailures, 0);
    EXPECT_EQ(model->error().value_or(""), row.expectedError);
  }
  // Checked only where a row asks for it. An expected empty text is checked as well, as in the row
  // where a refused password must not be put back into the field.
  if (row.expectedField) {
    auto* step = dynamic_cast<TextEntryState*>(model->state().get());
    ASSERT_TRUE(step);
    EXPECT_EQ(step->value(), *row.expectedField);
  }
}

// Each row becomes a test of its own named after the row, so the names must be unique and contain
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Login, LoginTransitionTest, ::testing::ValuesIn(transitionTable()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brenvold::testing
