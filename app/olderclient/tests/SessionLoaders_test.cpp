// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "OlderClientTestSupport.h"
#include "app/olderclient/GetUsernameHandler.h"
#include "app/olderclient/LoadSettingsHandler.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/TerminalText.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeResponse;

// Loads the current user and the settings from the loopback server and checks what comes out at
// the delegate, at the session and in the debug log. The recording delegate appends each result,
// nulls included, so a test can count callbacks and see a failure as a null entry. The fixture's
// two load functions set a route, start a load and pump the loop until one more entry has arrived.
// The two log tests route their answers themselves, because they put their own sink into the
// process-wide log first and restore the earlier one afterwards.
class RecordingLoaderDelegate : public GetUsernameDelegate, public LoadSettingsDelegate {
 public:
  void userLoaded(std::shared_ptr<UserModel> user, const platform::ErrorPtr&) override {
    users.push_back(std::move(user));
  }
  void settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) override {
    settingsList.push_back(std::move(settings));
  }
  std::vector<std::shared_ptr<UserModel>> users;
  std::vector<std::shared_ptr<ServerSettingsModel>> settingsList;
};

constexpr const char* kAuthorizationPath = "/vizaz/system/security/currentAuthorization";
constexpr const char* kSettingsPath = "/brenvold/api/v1/settings";
// Also the expected value for the text handed to the session, which is compared character by
// character.
constexpr const char* kAuthorization = R"({"user":{"uuid":"U1"},"roles":[{"uuid":"APP_USER","name":"User"}]})";

class SessionLoadersTest : public OlderClientTest {
 protected:
  std::shared_ptr<UserModel> loadUser(const FakeResponse& answer) {
    server.route("GET", kAuthorizationPath, answer);
    EXPECT_TRUE(users->loadUsername(delegate));
    // Taken after the load has started. This relies on the result being delivered by the main
    // loop, which runs only once `pumpUntil` is called.
    auto before = delegate->users.size();
    pumpUntil([&] { return delegate->users.size() == before + 1; });
    return delegate->users.back();
  }
  std::shared_ptr<ServerSettingsModel> loadSettings(const FakeResponse& answer) {
    server.route("GET", kSettingsPath, answer);
    EXPECT_TRUE(settings->loadSettings(delegate));
    auto before = delegate->settingsList.size();
    pumpUntil([&] { return delegate->settingsList.size() == before + 1; });
    return delegate->settingsList.back();
  }

  std::shared_ptr<RecordingLoaderDelegate> delegate = std::make_shared<RecordingLoaderDelegate>();
  // Both handlers live as long as the test, so a second load meets the state left by the first.
  // The test about the earlier user depends on that.
  std::shared_ptr<GetUsernameHandler> users = std::make_shared<GetUsernameHandler>(session);
  std::shared_ptr<LoadSettingsHandler> settings = std::make_shared<LoadSettingsHandler>(session);
};

TEST_F(SessionLoadersTest, CurrentUserWithVersionHeaderAndRawAnswerForTheNewerSession) {
  auto user = loadUser(FakeResponse{200, {{"X-Brenvold-Version", "3.111"}}, kAuthorization});
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->isAppstoreUser());
  // The version comes from the answer's header, not from its body: 3.111 has the extended push
  // subscription but not yet app deploying.
  EXPECT_TRUE(user->versionHasExtendedPushSubscription());
  EXPECT_FALSE(user->versionHasAppDeploying());
  // The handler keeps the very object it handed to the delegate, not a second one.
  EXPECT_EQ(users->userModel(), user);
  // The session gets the unparsed body, and gets it once.
  EXPECT_EQ(session->authorizations, std::vector<std::string>{kAuthorization});
  EXPECT_EQ(server.requests().at(0).header("Accept"), "application/json");
}

TEST_F(SessionLoadersTest, AnUnparsableAnswerNeverHandsOnTheEarlierUser) {
  ASSERT_TRUE(loadUser(FakeResponse::json(kAuthorization)));
  // The status is 200, so the body alone makes this load fail. The delegate must get null,
  // although the handler has just loaded a user.
  EXPECT_FALSE(loadUser(FakeResponse{200, {}, "<html>maintenance</html>", "text/html"}));
  EXPECT_EQ(session->authorizations.size(), 1u) << "nothing handed to the newer session either";
  // The reverse case: the body is a good one, and the status 500 alone refuses it.
  EXPECT_FALSE(loadUser(FakeResponse::json(kAuthorization, 500)));
}

TEST_F(SessionLoadersTest, SettingsInTheApplicationLanguage) {
  auto loaded = loadSettings(FakeResponse::json(R"({"results":[{"customizing":{"title":"Apps"}}]})"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->title(), "Apps");
  EXPECT_EQ(settings->settings(), loaded);
  // The language travels in the query, and `locale` is its only parameter.
  EXPECT_EQ(server.requests().at(0).query, "locale=" + applicationLocale());

  // Two kinds of failure: here the status passes but the body can't be read, and in the next load
  // the body is readable but the status is 422.
  EXPECT_FALSE(loadSettings(FakeResponse::json("not json")));
  EXPECT_FALSE(loadSettings(FakeResponse::json(R"({"results":[]})", 422))) << "no status of 400 or more passes";
}

// Secrets are planted in four places: the cookie of a redirect, the cookie of the final answer, a
// token in a good body and a password in the body of a failed answer. The user load covers the
// first three, the settings load the fourth.
TEST_F(SessionLoadersTest, LoggedRedirectsAndAnswersShowNoSecrets) {
  std::string logged;
  platform::Log::setDebugEnabled(true);
  auto previous = platform::Log::setSink([&](const platform::LogRecord& record) { logged += record.message + "\n"; });
  server.route("GET", kAuthorizationPath,
               FakeResponse{302, {{"Location", "/final"}, {"Set-Cookie", "a=cookie-secret-1"}}, "", "text/plain"});
  server.route("GET", "/final",
               FakeResponse{200, {{"Set-Cookie", "b=cookie-secret-2"}}, R"({"roles":[],"token":"token-secret-3"})"});
  ASSERT_TRUE(users->loadUsername(delegate));
  pumpUntil([&] { return !delegate->users.empty(); });
  server.route("GET", kSettingsPath, FakeResponse::json(R"({"devicePassword":"key-secret-4"})", 500));
  ASSERT_TRUE(settings->loadSettings(delegate));
  pumpUntil([&] { return !delegate->settingsList.empty(); });
  // The sink writes to the local `logged` by reference, so the earlier one has to be back in place
  // before that string goes away.
  platform::Log::setSink(previous);
  platform::Log::setDebugEnabled(false);

  // These three checks come first because an empty log would hold no secrets either. They show
  // that the redirect, the failed answer and the redaction were really logged.
  EXPECT_NE(logged.find("willSendRequest"), std::string::npos);
  EXPECT_NE(logged.find("### FAILED"), std::string::npos);
  EXPECT_NE(logged.find(platform::kRedactedValue), std::string::npos);
  for (const char* secret : {"cookie-secret-1", "cookie-secret-2", "token-secret-3", "key-secret-4"}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  }
}

// An answer's header fields and body reach the debug log with their controls written out, as the
// screen writes them.
TEST_F(SessionLoadersTest, LoggedAnswersCarryNoTerminalControls) {
  std::string logged;
  platform::Log::setDebugEnabled(true);
  auto previous = platform::Log::setSink([&](const platform::LogRecord& record) { logged += record.message + "\n"; });
  // The header carries a raw ESC byte, while the body already spells its controls as JSON escapes.
  // Both have to appear in the log in the escaped form.
  server.route("GET", kSettingsPath,
               FakeResponse{200,
                            {{"X-Injected", "a\x1b[2Jb"}},
                            R"({"results":[{"customizing":{"title":"c\u009b31md \u202eright\u200f"}}]})"});
  EXPECT_TRUE(settings->loadSettings(delegate));
  pumpUntil([&] { return !delegate->settingsList.empty(); });
  platform::Log::setSink(previous);
  platform::Log::setDebugEnabled(false);

  EXPECT_NE(logged.find("a\\u001b[2Jb"), std::string::npos) << logged;
  EXPECT_NE(logged.find("c\\u009b31md \\u202eright\\u200f"), std::string::npos) << logged;
  // The raw bytes of the same four characters: ESC, then U+009B, U+202E and U+200F in UTF-8.
  for (const char* raw : {"\x1b", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x80\x8f"}) {
    // The message escapes the character it names, so a failing run doesn't send the control to the
    // terminal itself.
    EXPECT_EQ(logged.find(raw), std::string::npos) << platform::TerminalText::escaped(raw);
  }
}

TEST_F(SessionLoadersTest, ASecondLoadWhileOneRunsIsRefused) {
  server.route("GET", kSettingsPath, FakeResponse::json("{}"));
  ASSERT_TRUE(settings->loadSettings(delegate));
  // The refusal is told by the return value alone. The loop hasn't run since the first load
  // started, so that load is still open.
  EXPECT_FALSE(settings->loadSettings(delegate));
  pumpUntil([&] { return delegate->settingsList.size() == 1; });
  // Gives a late second callback the chance to arrive before the entries are counted.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(delegate->settingsList.size(), 1u);
  // The refused load must not have reached the server either.
  EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace brenvold::testing
