// SPDX-License-Identifier: Apache-2.0
// Which answers of the older client count as success.
#include <gtest/gtest.h>

#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/tests/OlderClientTestSupport.h"

namespace brenvold::testing {
namespace {

using platform::testing::FakeResponse;

// Judges HTTP statuses in two ways: real answers are put to the `checkResponse` of two judges, and
// plain numbers are put to the free functions that sort answers by caller kind. For the first way
// the fixture routes an answer with the wanted status, loads it through a `URLConnection` and
// returns the finished connection. The session's default and the base login handler must then
// agree on it. The table test needs no server and runs outside the fixture.
class OlderAnswerStatusTest : public OlderClientTest {
 protected:
  /// A complete answer of the server with `status` and a body any loader would read.
  std::shared_ptr<URLConnection> answerWith(int status) {
    const std::string path = "/answer" + std::to_string(status);
    server.route("GET", path, FakeResponse::json(R"({"results":[]})", status));
    // The callback gets the connection by reference, so the delegate takes shared ownership; the
    // test judges the answer after the load has ended.
    struct Keep : URLConnectionDelegate {
      std::shared_ptr<URLConnection> answer;
      void connectionDidFinishLoading(URLConnection& connection) override { answer = connection.shared_from_this(); }
    };
    auto keep = std::make_shared<Keep>();
    URLConnection::create(platform::URLRequest(*platform::URL::fromString(server.url(path))), keep);
    pumpUntil([&] { return keep->answer != nullptr; });
    return keep->answer;
  }
};

TEST_F(OlderAnswerStatusTest, NoStatusOf400OrMorePassesAlsoBeforeALoginHandlerExists) {
  // Before the first login nobody but the session's default judges: no login handler exists.
  NullOlderClientSession beforeLogin;
  // Built without a session, so its verdict can rest on nothing but the answer itself.
  LoginHandler baseHandler{nullptr};
  for (int status : {400, 401, 403, 404, 422, 500, 503}) {
    SCOPED_TRACE(status);
    const auto answer = answerWith(status);
    EXPECT_FALSE(beforeLogin.checkResponse(*answer, false));
    EXPECT_FALSE(baseHandler.checkResponse(*answer, false));
  }
  for (int status : {200, 201}) {
    SCOPED_TRACE(status);
    const auto answer = answerWith(status);
    EXPECT_TRUE(beforeLogin.checkResponse(*answer, false));
    EXPECT_TRUE(baseHandler.checkResponse(*answer, false));
  }
}

TEST(OlderAnswerTable, SuccessPerCallerKindAndNoStatusOf400OrMore) {
  using enum OlderAnswerKind;
  struct Row {
    int status;
    bool model, refusal, decision, login;
    bool namesRefusal, endsSession;
  };
  // The caller kinds part below 400: a login passes with 200 alone, model and refusal also with
  // 201, a decision also with 204. Of these rows 422 alone names a refusal, and that failure
  // leaves the session standing. The 0 row covers a number that is no HTTP status; it counts as a
  // failure that ends the session.
  for (auto row : std::vector<Row>{{200, true, true, true, true, false, false},
                                   {201, true, true, true, false, false, false},
                                   {204, false, false, true, false, false, true},
                                   {302, false, false, false, false, false, true},
                                   {400, false, false, false, false, false, true},
                                   {401, false, false, false, false, false, true},
                                   {422, false, false, false, false, true, false},
                                   {500, false, false, false, false, false, true},
                                   {0, false, false, false, false, false, true}}) {
    SCOPED_TRACE(row.status);
    EXPECT_EQ(answerSucceeds(model, row.status), row.model);
    EXPECT_EQ(answerSucceeds(refusal, row.status), row.refusal);
    EXPECT_EQ(answerSucceeds(decision, row.status), row.decision);
    EXPECT_EQ(answerSucceeds(login, row.status), row.login);
    EXPECT_EQ(answerNamesRefusal(refusal, row.status), row.namesRefusal);
    // The refusal depends on the caller too: 422 names one for `refusal` but not for `model`.
    EXPECT_FALSE(answerNamesRefusal(model, row.status));
    EXPECT_EQ(failureEndsSession(row.status), row.endsSession);
  }
}

}  // namespace
}  // namespace brenvold::testing
