// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginHandlerWrapper.h"

#include <gtest/gtest.h>

#include "app/login/ShowTermsViewController.h"
#include "app/login/tests/LoginTestSupport.h"

namespace brenvold::testing {
namespace {

using Failure = LoginHandlerWrapper::Failure;

// Makes a response body from text, without a terminator.
platform::Data bytes(const std::string& text) { return platform::Data(text.begin(), text.end()); }

// Two terms, so the tests can show that the first one is used. Its type and version come back as
// "term EULA 3" in the repeated login.
const std::string kTermsBody =
    R"({"message":"Accept","terms":[{"type":"EULA","version":3,"text":"Be nice"},{"type":"PRIVACY","version":1,"text":"x"}]})";

/// What a login handler heard, as one line.
std::string outcome(const LoginHandlerWrapper::LoginResult& result) {
  if (result.ok()) return "success";
  auto* error = dynamic_cast<const LoginError*>(result.error().get());
  // An error of an unexpected type becomes "foreign", so a test fails on the comparison and shows
  // what arrived.
  if (!error) return dynamic_cast<const UnknownError*>(result.error().get()) ? "unknown" : "foreign";
  if (auto* term = error->as<LoginError::TermNotAccepted>()) return "termNotAccepted " + term->term.type;
  if (auto* message = error->as<LoginError::Message>()) {
    return (message->credentialsRefused ? "refused " : "message ") + message->text;
  }
  // What is left is an Other error, written with the code of the error it wraps, for example
  // "other -1001" for a timeout, or 0 when it wraps none.
  auto* other = error->as<LoginError::Other>();
  return "other " + std::to_string(other->error ? other->error->code() : 0);
}

// Plays the login screen for the wrapper. It records each segue and keeps the terms input, whose
// onFinished the tests call in place of the terms screen.
class SegueRecorder : public LoginHandlerWrapperDelegate {
 public:
  std::vector<std::string> identifiers;
  std::optional<ShowTermsViewController::Input> input;
  void performSegue(const std::string& identifier, const std::any& sender) override {
    identifiers.push_back(identifier);
    // The pointer form of any_cast gives null for another type, so a segue without terms leaves
    // the last input as it was.
    if (auto* given = std::any_cast<ShowTermsViewController::Input>(&sender)) input = *given;
  }
};

class LoginHandlerWrapperTest : public LoginTest {
 protected:
  /// Starts a password login whose results are collected in `outcomes`.
  void startPasswordLogin() {
    // Results are appended, not overwritten, so a handler called twice shows up as two entries.
    wrapper->loginWithUser("alice", "pw", "https://mdm.test", [this](const LoginHandlerWrapper::LoginResult& result) {
      outcomes.push_back(outcome(result));
    });
  }

  std::shared_ptr<LoginHandlerWrapper> wrapper = std::make_shared<LoginHandlerWrapper>(session);
  std::shared_ptr<SegueRecorder> screen = std::make_shared<SegueRecorder>();
  std::vector<std::string> outcomes;
};

// One answer to a password login and what must come of it: either a result for the handler or a
// segue to the terms, never both.
struct Answer {
  std::string name;
  std::optional<Failure> failure;  // none with `succeeded`: loginSucceded; none otherwise: no answer at all
  bool succeeded = false;
  // What the session offers as text for the failure; without it the wrapper has to report the
  // underlying error.
  std::optional<std::string> loginErrorMessage;
  // When false the wrapper gets no delegate and so has nowhere to show the terms.
  bool withScreen = true;
  std::vector<std::string> expectedOutcomes;
  std::vector<std::string> expectedSegues;
};

// GoogleTest prints a failing parameter through this function, which gives the row's name instead
// of raw bytes.
void PrintTo(const Answer& answer, std::ostream* os) { *os << answer.name; }

class WrapperAnswerTest : public LoginHandlerWrapperTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(WrapperAnswerTest, BecomesOneResultOrTheTermsStep) {
  const Answer& answer = GetParam();
  // Set before the answer is delivered, because the wrapper takes the text from the session while
  // handling the failure.
  session->errorMessage = answer.loginErrorMessage;
  if (answer.withScreen) wrapper->setDelegate(screen);
  startPasswordLogin();
  if (answer.succeeded) {
    wrapper->loginSucceded();
  } else {
    wrapper->loginFailed(answer.failure);
  }
  EXPECT_EQ(outcomes, answer.expectedOutcomes);
  EXPECT_EQ(screen->identifiers, answer.expectedSegues);
  // A login stays pending exactly while the terms step is shown.
  EXPECT_EQ(wrapper->pending().has_value(), !answer.expectedSegues.empty());
}

// Status 451 with readable terms leads to the terms step, or to termNotAccepted when no screen is
// set; with an unreadable body it is an ordinary failure. Statuses 401 and 403 mark the
// credentials as refused, while 500 and a transport error with a text give a plain message. A
// transport error without a text is passed on with its own code, and no answer at all is unknown.
// The row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Login, WrapperAnswerTest,
    ::testing::Values(
        Answer{.name = "Success", .succeeded = true, .expectedOutcomes = {"success"}},
        Answer{.name = "TermsWithScreenShowTheFirstTerm",
               .failure = Failure{451, bytes(kTermsBody), std::nullopt},
               .expectedSegues = {"TermsViewController"}},
        Answer{.name = "TermsWithoutScreenAreNotAccepted",
               .failure = Failure{451, bytes(kTermsBody), std::nullopt},
               .withScreen = false,
               .expectedOutcomes = {"termNotAccepted EULA"}},
        Answer{.name = "UnreadableTermsAreAPlainFailure",
               .failure = Failure{451, bytes("<html>"), std::nullopt},
               .loginErrorMessage = "Login failed: Unknown error",
               .expectedOutcomes = {"message Login failed: Unknown error"}},
        Answer{.name = "RejectedPasswordGivesTheHandlersText",
               .failure = Failure{401, bytes("{}"), std::nullopt},
               .loginErrorMessage = "User auth failed",
               .expectedOutcomes = {"refused User auth failed"}},
        Answer{.name = "ForbiddenLoginIsARefusal",
               .failure = Failure{403, bytes("{}"), std::nullopt},
               .loginErrorMessage = "User auth failed",
               .expectedOutcomes = {"refused User auth failed"}},
        Answer{.name = "ServerErrorIsNoRefusal",
               .failure = Failure{500, bytes("{}"), std::nullopt},
               .loginErrorMessage = "User auth failed",
               .expectedOutcomes = {"message User auth failed"}},
        Answer{.name = "TransportErrorWithTheHandlersText",
               .failure = Failure{0, std::nullopt, platform::NetworkError(platform::NetworkError::Kind::timedOut)},
               .loginErrorMessage = "Connection failed",
               .expectedOutcomes = {"message Connection failed"}},
        Answer{.name = "TransportErrorWithoutText",
               .failure = Failure{0, std::nullopt, platform::NetworkError(platform::NetworkError::Kind::timedOut)},
               .expectedOutcomes = {"other -1001"}},
        Answer{.name = "NoAnswerAtAll", .expectedOutcomes = {"unknown"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoginHandlerWrapperTest, AcceptedTermRepeatsTheLoginAndTheFirstHandlerHearsTheResult) {
  wrapper->setDelegate(screen);
  startPasswordLogin();
  wrapper->loginFailed(Failure{451, bytes(kTermsBody), std::nullopt});
  ASSERT_TRUE(screen->input);
  EXPECT_EQ(screen->input->term.type, "EULA");

  // Accepting sends the same credentials again with the type and version of the term added. The
  // handler hears nothing yet, since the repeated login is still open.
  screen->input->onFinished(true);
  EXPECT_EQ(session->calls, (std::vector<std::string>{"login alice pw https://mdm.test",
                                                      "login alice pw https://mdm.test term EULA 3"}));
  EXPECT_TRUE(outcomes.empty());
  wrapper->loginSucceded();
  EXPECT_EQ(outcomes, std::vector<std::string>{"success"});
  wrapper->loginSucceded();  // nothing pending any more
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(LoginHandlerWrapperTest, DeclinedTermEndsTheLogin) {
  wrapper->setDelegate(screen);
  startPasswordLogin();
  wrapper->loginFailed(Failure{451, bytes(kTermsBody), std::nullopt});
  // Declining reports the term to the handler, clears the pending login and sends no second
  // request.
  screen->input->onFinished(false);
  EXPECT_EQ(outcomes, std::vector<std::string>{"termNotAccepted EULA"});
  EXPECT_FALSE(wrapper->pending());
  EXPECT_EQ(session->calls.size(), 1u);
}

TEST_F(LoginHandlerWrapperTest, SecondTermsDemandAfterAcceptingEndsTheLogin) {
  wrapper->setDelegate(screen);
  // A managed login is repeated in the same way, so the fake records the same call twice.
  wrapper->loginManaged(
      [this](const LoginHandlerWrapper::LoginResult& result) { outcomes.push_back(outcome(result)); });
  wrapper->loginFailed(Failure{451, bytes(kTermsBody), std::nullopt});
  screen->input->onFinished(true);
  // The second demand must not open the terms again, or a server that keeps asking would hold the
  // user in a loop. It ends the login with the term as the error.
  wrapper->loginFailed(Failure{451, bytes(kTermsBody), std::nullopt});
  EXPECT_EQ(screen->identifiers.size(), 1u);
  EXPECT_EQ(outcomes, std::vector<std::string>{"termNotAccepted EULA"});
  EXPECT_EQ(session->calls, (std::vector<std::string>{"login managed", "login managed"}));
}

TEST_F(LoginHandlerWrapperTest, RefusedStartFailsAtOnce) {
  // The fake now declines to start the login. No loginFailed call follows in this test, so the
  // result must come from the start itself: an Other error that wraps nothing.
  session->acceptLogins = false;
  startPasswordLogin();
  EXPECT_EQ(outcomes, std::vector<std::string>{"other 0"});
  EXPECT_FALSE(wrapper->pending());
}

TEST_F(LoginHandlerWrapperTest, NewLoginDropsThePendingOneWithoutAnswer) {
  startPasswordLogin();
  std::vector<std::string> second;
  // Starting another login replaces the pending one. The single success below goes to the new
  // handler, and the first handler is never called.
  wrapper->loginManaged([&](const LoginHandlerWrapper::LoginResult& result) { second.push_back(outcome(result)); });
  wrapper->loginSucceded();
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(second, std::vector<std::string>{"success"});
}

}  // namespace
}  // namespace brenvold::testing
