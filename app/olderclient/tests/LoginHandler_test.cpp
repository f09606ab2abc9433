// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OlderClientTestSupport.h"
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeResponse;

// Both callbacks append to one ordered list, so comparing it with a one-element vector checks the
// outcome and also that no second callback came.
class RecordingLoginDelegate : public LoginHandlerDelegate {
 public:
  void loginSucceded() override { answers.emplace_back("succeeded"); }
  void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) override {
    // A 401 becomes "failed 401", and a null connection becomes "failed without answer". The
    // status has to be read here, before the next statement moves the pointer away.
    answers.push_back(connection ? "failed " + std::to_string(connection->statusCode()) : "failed without answer");
    failedWith = std::move(connection);
  }
  std::vector<std::string> answers;
  // Holding the connection lets a test read the status and body after the callback has returned.
  // Clearing `answers` doesn't reset it.
  std::shared_ptr<URLConnection> failedWith;
};

constexpr const char* kLoginPath = "/vizaz/security/rest/auth/login";

class LoginHandlerTest : public OlderClientTest {
 protected:
  // The base fixture goes first because the handler is built from its `session`. The locale is
  // process-wide, and pinning it makes the `locale=de_DE` query predictable on any machine.
  void SetUp() override {
    OlderClientTest::SetUp();
    platform::Locale::setCurrentForTesting(platform::Locale("de_DE"));
    delegate = std::make_shared<RecordingLoginDelegate>();
    handler = std::make_shared<DefaultBrenvoldLoginHandler>(session, delegate);
  }
  void TearDown() override {
    platform::Locale::setCurrentForTesting(std::nullopt);
    OlderClientTest::TearDown();
  }
  // Runs one login to its end: route, start, pump until the delegate hears something, then drain
  // the loop so that a late extra callback would also be recorded. `answers` must be empty on
  // entry, or the pump stops at once on the old entry. A failed ASSERT here leaves only this
  // helper, and the calling test goes on.
  void login(const FakeResponse& answer) {
    server.route("POST", kLoginPath, answer);
    ASSERT_TRUE(handler->loginWithUser("alice", "secret", server.baseUrl(), "TERMS", 3));
    pumpUntil([&] { return !delegate->answers.empty(); });
    platform::RunLoop::main().runUntilIdle();
  }
  // One cookie has no expiry and the other has an `Expires` date with a comma in it, so both forms
  // go through the login path.
  static FakeResponse withCookie(int status = 200) {
    return FakeResponse{status,
                        {{"Set-Cookie", "JSESSIONID=abc; Path=/; HttpOnly"},
                         {"Set-Cookie", "lang=de; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/"}},
                        "{}"};
  }

  std::shared_ptr<RecordingLoginDelegate> delegate;
  std::shared_ptr<DefaultBrenvoldLoginHandler> handler;
};

TEST_F(LoginHandlerTest, SuccessfulLoginKeepsTheSessionCookies) {
  login(withCookie());
  EXPECT_EQ(delegate->answers, std::vector<std::string>{"succeeded"});
  ASSERT_TRUE(handler->cookies());
  std::vector<std::string> names;
  for (const auto& cookie : *handler->cookies()) names.push_back(cookie.name);
  EXPECT_EQ(names, (std::vector<std::string>{"JSESSIONID", "lang"}));
  EXPECT_TRUE(handler->isLoggedIn());
  EXPECT_FALSE(handler->loginFailed());
  EXPECT_FALSE(handler->isBusy());
  EXPECT_EQ(platform::HTTPCookieStorage::shared().cookies().size(), 2u) << "not enrolled: the jar keeps them";

  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.query, "locale=de_DE");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("Accept"), "application/json");
  // Comparing parsed JSON ignores key order but rejects extra or missing keys. The "TERMS" and 3
  // passed by `login` must arrive as a one-element array of accepted terms.
  EXPECT_EQ(nlohmann::json::parse(sent.body),
            (nlohmann::json{{"userName", "alice"},
                            {"password", "secret"},
                            {"acceptedTerms", {{{"action", "ACCEPT"}, {"type", "TERMS"}, {"version", 3}}}}}));
  EXPECT_EQ(handler->user(), "alice");
  EXPECT_EQ(handler->serverUrl(), server.baseUrl());
}

TEST_F(LoginHandlerTest, EnrolledDeviceWipesTheSharedCookiesButKeepsItsOwn) {
  // Must be set before the login, so that the flag already holds when the answer is handled.
  session->enrolled = true;
  login(withCookie());
  EXPECT_EQ(delegate->answers, std::vector<std::string>{"succeeded"});
  EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());
  EXPECT_EQ(handler->cookies()->size(), 2u);
  EXPECT_TRUE(handler->isLoggedIn());
}

TEST_F(LoginHandlerTest, FailingAnswersReportTheAnswer) {
  struct Case {
    const char* name;
    FakeResponse answer;
    const char* expected;
  };
  // A cookie alone isn't enough and neither is a 200 alone: the first row has the status without a
  // cookie, the last two have a cookie with a failing status.
  std::vector<Case> cases = {
      {"200 without a cookie", FakeResponse::json("{}"), "failed 200"},
      {"401", FakeResponse::json(R"({"message":"wrong"})", 401), "failed 401"},
      {"451 with terms", FakeResponse{451, {{"Set-Cookie", "JSESSIONID=x"}}, R"({"terms":[{"type":"T","version":2}]})"},
       "failed 451"},
      {"500 with a cookie", withCookie(500), "failed 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one handler and delegate. Without this, `login` would see the previous row's
    // answer and return before the new one arrived.
    delegate->answers.clear();
    // Set for each row so that the `isLoggedIn` check below proves a failed login outweighs this
    // flag.
    session->loggedInManaged = true;
    login(c.answer);
    EXPECT_EQ(delegate->answers, std::vector<std::string>{c.expected});
    EXPECT_EQ(handler->errorMessage(), "User auth failed");
    EXPECT_TRUE(handler->loginFailed());
    EXPECT_FALSE(handler->isLoggedIn()) << "a failed login is not logged in, even with a device key";
    EXPECT_FALSE(handler->cookies());
    if (delegate->failedWith->statusCode() == 451) {
      EXPECT_EQ(nlohmann::json::parse(*delegate->failedWith->responseString()).at("terms")[0]["version"], 2)
          << "terms reach the login screen";
    }
  }
}

TEST_F(LoginHandlerTest, ConnectionFailureReportsNoAnswer) {
  login(FakeResponse{200, {}, "{\"a\":1}", "application/json", platform::Seconds(0), true, 2});
  // The fake is given status 200, yet the delegate must get a null connection, not "failed 200".
  EXPECT_EQ(delegate->answers, std::vector<std::string>{"failed without answer"});
  EXPECT_EQ(handler->errorMessage(), "Connection failed");
  EXPECT_TRUE(handler->loginFailed());
}

TEST_F(LoginHandlerTest, SecondLoginWhileOneRunsIsRefused) {
  server.route("POST", kLoginPath, withCookie());
  ASSERT_TRUE(handler->loginWithUser("alice", "secret", server.baseUrl(), std::nullopt, std::nullopt));
  // The run loop isn't pumped between the two calls, so the first login is still pending here. The
  // refused call must leave the stored user alone and send nothing.
  EXPECT_FALSE(handler->loginWithUser("bob", "other", server.baseUrl(), std::nullopt, std::nullopt));
  pumpUntil([&] { return !delegate->answers.empty(); });
  EXPECT_EQ(handler->user(), "alice");
  EXPECT_EQ(server.requestCount(), 1u);
  // With both terms arguments empty, the `acceptedTerms` key is absent altogether, not null or an
  // empty array.
  EXPECT_EQ(nlohmann::json::parse(server.requests()[0].body),
            (nlohmann::json{{"userName", "alice"}, {"password", "secret"}}));
}

TEST_F(LoginHandlerTest, DeviceKeyLoginSucceedsAfterTenMillisecondsWithoutSending) {
  EXPECT_TRUE(handler->loginWithDeviceKey("key", server.baseUrl()));
  EXPECT_EQ(handler->serverUrl(), server.baseUrl());
  platform::RunLoop::main().runUntilIdle();
  // Time is advanced by hand: after 9 ms nothing may have been reported, and 1 ms more reaches the
  // 10 ms at which success is due.
  platform::RunLoop::main().advance(platform::Seconds(0.009));
  EXPECT_TRUE(delegate->answers.empty()) << "not a direct call";
  platform::RunLoop::main().advance(platform::Seconds(0.001));
  EXPECT_EQ(delegate->answers, std::vector<std::string>{"succeeded"});
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(LoginHandlerTest, CheckResponsePassesOnly200And201AndPostsLogoutWhenAskedBut422EndsNoSession) {
  std::vector<nlohmann::json> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "BrenvoldLogout", nullptr, [&](const platform::Notification& n) { posted.push_back(n.userInfo); });
  for (int status : {200, 201, 422, 401, 500}) {
    server.route("GET", "/s" + std::to_string(status), FakeResponse::json("{}", status));
  }
  // `passes` is the expected return value and `posts` tells whether a logout notification must
  // follow. A 401 posts only when `logout` is set, while a 422 fails without posting even then.
  struct Row {
    int status;
    bool logout;
    bool passes;
    bool posts;
  };
  for (auto row : std::vector<Row>{{200, true, true, false},
                                   {201, true, true, false},
                                   {422, true, false, false},
                                   {401, false, false, false},
                                   {401, true, false, true},
                                   {500, false, false, false},
                                   {500, true, false, true}}) {
    SCOPED_TRACE(std::to_string(row.status) + (row.logout ? " with logout" : ""));
    std::shared_ptr<URLConnection> answer;
    struct Keep : URLConnectionDelegate {
      std::shared_ptr<URLConnection>* into;
      // `shared_from_this` keeps the finished connection alive beyond the callback, so
      // `checkResponse` can be called on it directly.
      void connectionDidFinishLoading(URLConnection& c) override { *into = c.shared_from_this(); }
    };
    auto keep = std::make_shared<Keep>();
    keep->into = &answer;
    URLConnection::create(*handler->requestWithUrlString(server.url("/s" + std::to_string(row.status))), keep);
    pumpUntil([&] { return answer != nullptr; });
    // Cleared after the request has finished, so only what `checkResponse` itself posts is
    // counted.
    posted.clear();
    EXPECT_EQ(handler->checkResponse(*answer, row.logout), row.passes);
    EXPECT_EQ(posted.size(), row.posts ? 1u : 0u);
    // EXPECT doesn't stop the test, so the emptiness check prevents indexing an empty vector when
    // the count above was wrong.
    if (row.posts && !posted.empty()) {
      EXPECT_EQ(posted[0], (nlohmann::json{{"statusCode", row.status}}));
    }
  }
}

TEST_F(LoginHandlerTest, LogoutEndsTheServerSessionOnlyWhenThereIsOne) {
  login(withCookie());
  handler->logout();
  EXPECT_EQ(session->modernLogouts, 1);
  EXPECT_FALSE(handler->cookies());
  EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());

  // Placed straight into the shared jar, so the handler itself holds no cookies. Logout must still
  // empty the jar, but the server logout count stays at 1.
  platform::HTTPCookieStorage::shared().setCookie(platform::HTTPCookie{"left", "1", "127.0.0.1"});
  handler->logout();
  EXPECT_EQ(session->modernLogouts, 1) << "no cookies, not shared: local only";
  EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());

  session->shared = true;
  handler->logout();
  EXPECT_EQ(session->modernLogouts, 2) << "a shared device's signed-in user";
  // Same shared device, but now awaiting a shared login: there is no user to sign out, so the
  // count stays at 2.
  session->needsSharedLogin = true;
  handler->logout();
  EXPECT_EQ(session->modernLogouts, 2);
}

TEST(CookieHeaderSplit, JoinedSetCookieFieldsKeepExpiryDates) {
  platform::HTTPHeaderFields fields;
  // The date has a comma after "Wed". If the values are joined with commas, splitting at each one
  // would cut this cookie in two and give more than three results.
  fields.addValue("a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/", "Set-Cookie");
  fields.addValue("b=2", "Set-Cookie");
  fields.addValue("c=3; Max-Age=60", "Set-Cookie");
  auto cookies = cookiesWithResponseHeaderFields(fields, *platform::URL::fromString("https://host.example/x"));
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0].name, "a");
  EXPECT_TRUE(cookies[0].expiresDate);
  EXPECT_EQ(cookies[1].value, "2");
  // No `Domain` attribute was sent, so the domain comes from the host of the URL passed in.
  EXPECT_EQ(cookies[2].domain, "host.example");
}

}  // namespace
}  // namespace brenvold::testing
