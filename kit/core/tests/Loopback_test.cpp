// SPDX-License-Identifier: Apache-2.0
// The verbs, list requests and invitation requests over real HTTP against a loopback server.
#include <gtest/gtest.h>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filters.h"
#include "kit/core/InvitationRequests.h"
#include "kit/testing/Item.h"
#include "kit/testing/LoopbackApiTest.h"
#include "kit/testing/Outcomes.h"
#include "kit/testing/RecordingRequestDelegate.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"

namespace brenvoldkit {
namespace {

using platform::testing::FakeResponse;
using platform::testing::RecordedRequest;
using testing::describe;
using testing::Item;
using testing::RecordingRequestDelegate;
using testing::RequestOutcome;

// Runs the BrenvoldApi calls and the two invitation requests over real HTTP against a local
// server, then checks both the decoded result and the request the server recorded. A test first
// registers routes with canned answers, then starts a call, waits for its completion, and only
// then reads lastRequest(). The verb and list tests wait through await, while the invitation
// fixture builds on this one and pumps the main run loop until a recording delegate has been
// called. Server address and device key come from the shared dependencies object, which a test may
// change before it sends.
class LoopbackTest : public testing::LoopbackApiTest {
 protected:
  LoopbackTest() { completesOffTestThread = true; }
  void SetUp() override {
    LoopbackApiTest::SetUp();
    // The base SetUp has to come first, because this line uses its dependencies. The /srv path
    // shows that a server address with a path of its own is kept in front of the API path.
    dependencies->primary = server.url("/srv");
  }
  // These four headers belong to the session, not to a single request. expectSessionHeaders
  // repeats the values, so a change here needs the same change there.
  platform::URLSessionConfiguration sessionConfiguration() const override {
    auto configuration = platform::URLSessionConfiguration::ephemeralConfiguration();
    configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Content-Type");
    configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Accept");
    configuration.httpAdditionalHeaders.setValue("key-1", "Brenvold-Device-Key");
    configuration.httpAdditionalHeaders.setValue("device-1", "Brenvold-Device-Uuid");
    return configuration;
  }

  // Uses EXPECT because ASSERT works only in functions returning void. The empty record then keeps
  // back() from being called on an empty vector, which would be undefined behaviour.
  RecordedRequest lastRequest() {
    auto requests = server.requests();
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? RecordedRequest{} : requests.back();
  }

  void expectSessionHeaders(const RecordedRequest& request) {
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.header("Accept"), "application/json; charset=utf-8");
    EXPECT_EQ(request.header("Brenvold-Device-Key"), "key-1");
    EXPECT_EQ(request.header("Brenvold-Device-Uuid"), "device-1");
  }
};

// The /srv set in SetUp followed by the API path, so it must change together with that address.
const std::string kPrefix = "/srv/brenvold/api/v1";

TEST_F(LoopbackTest, EveryVerbSendsItsMethodPathAndBody) {
  server.route("GET", kPrefix + "/items", FakeResponse::json(R"([{"name":"a"},{"name":"b"}])"));
  // The route is written with a plain space, as the server matches the decoded path; the call
  // below passes the same "u 1" as the identifier.
  server.route("GET", kPrefix + "/items/u 1", FakeResponse::json(R"({"results":[{"name":"one","weight":2}]})"));
  server.route("POST", kPrefix + "/items", FakeResponse::json(R"({"total":1,"results":[{"name":"created"}]})", 201));
  server.route("PUT", kPrefix + "/items/u1", FakeResponse::json(R"({"results":[{"name":"updated"}]})"));
  // For a deletion the results list holds a string instead of an object, and that string is the
  // value the caller gets.
  server.route("DELETE", kPrefix + "/items/u1", FakeResponse::json(R"({"results":["deleted"]})"));
  server.route("GET", "/direct", FakeResponse::json(R"({"name":"direct"})"));

  // The endpoint has no leading slash here but has one in the calls below; both must lead to the
  // same /items path.
  auto list = await<Result<std::vector<Item>>>([](auto c) { BrenvoldApi::getListFromEndpoint<Item>("items", c); });
  ASSERT_TRUE(list) << describe(list.error());
  EXPECT_EQ(list.value().size(), 2u);
  EXPECT_EQ(lastRequest().method, "GET");
  EXPECT_EQ(lastRequest().body, "");
  expectSessionHeaders(lastRequest());

  auto one = await<Result<Item>>([](auto c) { BrenvoldApi::getEntityResult<Item>("/items", "u 1", c); });
  ASSERT_TRUE(one) << describe(one.error());
  EXPECT_EQ(one.value().weight, 2.0);

  auto created = await<Result<Item>>([](auto c) { BrenvoldApi::postToEndpoint<Item>(Item{"new", 1.5}, "/items", c); });
  ASSERT_TRUE(created) << describe(created.error());
  EXPECT_EQ(created.value().name, "created");
  EXPECT_EQ(lastRequest().method, "POST");
  EXPECT_EQ(lastRequest().body, R"({"name":"new","weight":1.5})");
  expectSessionHeaders(lastRequest());

  auto updated = await<Result<Item>>([](auto c) { BrenvoldApi::putToEndpoint<Item>(Item{"u"}, "/items", "u1", c); });
  ASSERT_TRUE(updated) << describe(updated.error());
  EXPECT_EQ(lastRequest().method, "PUT");
  // Item{"u"} sets no weight, and the key is then left out of the body instead of being sent as
  // null.
  EXPECT_EQ(lastRequest().body, R"({"name":"u"})");

  auto deleted = await<Result<std::string>>([](auto c) { BrenvoldApi::deleteAtEndpointWithUuid("/items", "u1", c); });
  ASSERT_TRUE(deleted) << describe(deleted.error());
  EXPECT_EQ(deleted.value(), "deleted");
  EXPECT_EQ(lastRequest().method, "DELETE");

  // This call takes a complete URL: the route is /direct, without kPrefix, and the answer is a
  // bare object with no results list around it.
  auto direct = await<Result<Item>>(
      [&](auto c) { BrenvoldApi::getFromUrl<Item>(*platform::URL::fromString(server.url("/direct")), c); });
  ASSERT_TRUE(direct) << describe(direct.error());
  EXPECT_EQ(direct.value().name, "direct");
}

TEST_F(LoopbackTest, ListRequestSendsLocaleThenFilter) {
  // The errors member holds only a null entry, which must not turn the answer into a failure.
  server.route("GET", kPrefix + "/apps", FakeResponse::json(R"({"results":[{"name":"a"}],"errors":{"3222":null}})"));
  auto filter = Filters::and_({Filters::whereField("owner")->isEqual("me+you"), Filters::whereUuid()->isNotEqual("x")});
  auto apps =
      await<Result<std::vector<Item>>>([&](auto c) { BrenvoldApi::getResults<Item>("/apps", filter, "de_DE", c); });
  ASSERT_TRUE(apps) << describe(apps.error());
  EXPECT_EQ(apps.value().size(), 1u);
  auto request = lastRequest();
  // The plus sign in "me+you" is the reason for the encoding: many servers read a bare plus in a
  // query as a space. The expected value goes through the filter's own queryValue, so this line
  // checks parameter order and encoding, not the wording of the filter.
  EXPECT_EQ(request.query, "locale=de_DE&filter=" + platform::percentEncodeQueryValue(*filter->queryValue()));
  expectSessionHeaders(request);
}

// The 401 carries well-formed JSON and is reported by its status, while the 500 carries HTML and
// is reported as a coding error. Neither may come back as an empty list or a default Item.
TEST_F(LoopbackTest, ErrorStatusesNeverSucceed) {
  server.route("GET", kPrefix + "/apps", FakeResponse::json(R"({"message":"session expired"})", 401));
  server.route("GET", kPrefix + "/apps/x", FakeResponse{500, {}, "<html>boom</html>", "text/html"});
  auto apps = await<Result<std::vector<Item>>>(
      [](auto c) { BrenvoldApi::getResults<Item>("/apps", nullptr, std::nullopt, c); });
  ASSERT_FALSE(apps);
  EXPECT_EQ(describe(apps.error()), "deserializationError(status 401)");
  auto one = await<Result<Item>>([](auto c) { BrenvoldApi::getEntityResult<Item>("/apps", "x", c); });
  ASSERT_FALSE(one);
  EXPECT_EQ(describe(one.error()), "deserializationError(coding)");
}

TEST_F(LoopbackTest, UnreachableServerIsAConnectionError) {
  // Port 1 on the loopback address normally has no listener, so the connection is refused at once
  // and no outside network is needed.
  dependencies->primary = "http://127.0.0.1:1";
  auto one = await<Result<Item>>([](auto c) { BrenvoldApi::getResultFromEndpoint<Item>("/x", c); });
  ASSERT_FALSE(one);
  EXPECT_EQ(describe(one.error()), "connectionError(network)");
  dependencies->primary = "";  // a relative URL: the session refuses it
  auto relative = await<Result<Item>>([](auto c) { BrenvoldApi::getResultFromEndpoint<Item>("/x", c); });
  ASSERT_FALSE(relative);
  EXPECT_EQ(describe(relative.error()), "connectionError(network)");
}

// --- Invitations ---------------------------------------------------------------------------------

class InvitationLoopbackTest : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    // Gives every test a fresh main run loop. It uses the system clock because send() waits for
    // real network traffic, which a clock moved by hand would not follow.
    platform::RunLoop::resetMainForTesting(platform::Clock::system());
    // Differs from the key-1 in the session configuration, so a recorded key-2 proves that the
    // value came from the dependencies and not from the session's default headers.
    dependencies->deviceKey = "key-2";
  }

  // Starts the request through the API method matching its dynamic type, then runs the main loop
  // until the delegate has been called or ten seconds have passed. Each call needs a fresh
  // delegate, because the call count must be exactly 1 afterwards.
  RequestOutcome send(const std::shared_ptr<APIRequest>& request,
                      const std::shared_ptr<RecordingRequestDelegate>& delegate) {
    if (auto get = std::dynamic_pointer_cast<InvitationGetRequest>(request)) api.get(get);
    if (auto update = std::dynamic_pointer_cast<InvitationUpdateRequest>(request)) api.update(update);
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return delegate->outcome.calls > 0; }, platform::Seconds(10)));
    // Runs whatever is still queued, so that a second, unwanted delegate call shows up in the
    // count below.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->outcome.calls, 1);
    EXPECT_EQ(delegate->outcome.request, request.get());
    return delegate->outcome;
  }

  BrenvoldApi api;
  // Holds a slash, a parent-directory step and a question mark. Left unencoded, these would change
  // the path or start the query.
  const std::string crafted = "a/../b?x";
  // Holds the characters that separate or encode things in a URL query: ampersand, equals sign,
  // hash, plus, percent and space.
  const std::string password = "p&w=1#2+3%4 5";
};

TEST_F(InvitationLoopbackTest, CheckSendsTheUuidAsOneSegmentAndThePasswordAsOneValue) {
  server.route("GET", "/vizaz/security/rest/users/" + crafted + "/invitations",
               FakeResponse::json(R"({"user":{"uuid":"a/../b?x","email":"e@example.com"}})"));
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto request = std::make_shared<InvitationGetRequest>(server.baseUrl(), crafted, password, delegate);
  auto outcome = send(request, delegate);
  ASSERT_TRUE(outcome.success) << (outcome.error ? outcome.error->localizedDescription() : "");
  EXPECT_EQ(outcome.result["user"]["email"], "e@example.com");

  ASSERT_EQ(server.requestCount(), 1u);
  auto recorded = lastRequest();
  EXPECT_EQ(recorded.method, "GET");
  // The recorded path is already decoded. Had the question mark been sent raw, the path would have
  // ended at "b" and the rest would have landed in the query.
  EXPECT_EQ(recorded.path, "/vizaz/security/rest/users/a/../b?x/invitations");
  // rfind with position 0 tests only the start of the string. The prefix "password=" is 9
  // characters long, hence the substr(9) below. With no ampersand left in the query, the one in
  // the password must have been encoded, and decoding has to give back the full password.
  ASSERT_EQ(recorded.query.rfind("password=", 0), 0u);
  EXPECT_EQ(recorded.query.find('&'), std::string::npos);
  EXPECT_EQ(platform::percentDecode(recorded.query.substr(9)), password);
  EXPECT_EQ(recorded.header("Accept"), "application/json; charset=utf-8, application/json");  // hook, then added
  EXPECT_EQ(recorded.header("Brenvold-Device-Key"), "key-2");
  EXPECT_EQ(recorded.header("User-Agent"), "Brenvold/1.0");
}

TEST_F(InvitationLoopbackTest, CheckAnswers) {
  struct Row {
    FakeResponse response;
    std::optional<InviteRequestError::Kind> expected;  // no value: success
  };
  // Only 200 counts as success here: 201 is rejected like 500, although it is a 2xx status. 404
  // has its own kind, so a caller can tell an expired invitation from other failures.
  const Row rows[] = {
      {FakeResponse::json("{}"), std::nullopt},
      {FakeResponse::json(R"({"user":{}})", 404), InviteRequestError::Kind::invitationExpired},
      {FakeResponse::json(R"({"user":{}})", 500), InviteRequestError::Kind::wrongHttpStatus},
      {FakeResponse::json(R"({"user":{}})", 201), InviteRequestError::Kind::wrongHttpStatus},
  };
  for (const auto& row : rows) {
    server.route("GET", "/vizaz/security/rest/users/u1/invitations", row.response);
    auto delegate = std::make_shared<RecordingRequestDelegate>();
    auto outcome = send(std::make_shared<InvitationGetRequest>(server.baseUrl(), "u1", "pw", delegate), delegate);
    EXPECT_EQ(outcome.success, !row.expected) << row.response.status;
    // A successful row has no expected kind, so the helper must return no value when there is no
    // error; one comparison thus covers both outcomes.
    EXPECT_EQ(inviteRequestErrorKind(outcome.error), row.expected) << row.response.status;
  }
  // Status 200 with an empty body gets past the status check but cannot be parsed, so the error is
  // no InviteRequestError and needs a check of its own.
  server.route("GET", "/vizaz/security/rest/users/u1/invitations", FakeResponse::json(""));
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto outcome = send(std::make_shared<InvitationGetRequest>(server.baseUrl(), "u1", "pw", delegate), delegate);
  EXPECT_TRUE(std::dynamic_pointer_cast<const JsonCodingError>(outcome.error));  // the reader's error
}

TEST_F(InvitationLoopbackTest, AcceptanceSendsTheBodyAndSucceedsOnlyOn2xx) {
  const std::string path = "/vizaz/security/rest/users/" + crafted + "/invitations";
  BVInvitation invitation{password, "new secret", "jdoe", "Jane", "Doe", std::nullopt};
  struct Row {
    FakeResponse response;
    std::optional<InviteRequestError::Kind> expected;
    std::optional<std::string> message;
  };
  // A body that is not a JSON object gives noHttpResponse whatever the status: "not json" with
  // 422, an empty 204 and "[1]" with 200 all end there, so a 204 is no success. With a readable
  // object the status decides, and 422 means invalidPassword. The message is passed on only if it
  // is a string, so the number 3 yields none.
  const Row rows[] = {
      {FakeResponse::json(R"({"uuid":"a"})"), std::nullopt, std::nullopt},
      {FakeResponse::json(R"({"message":"weak"})", 422), InviteRequestError::Kind::invalidPassword, "weak"},
      {FakeResponse::json(R"({"message":3})", 422), InviteRequestError::Kind::invalidPassword, std::nullopt},
      {FakeResponse::json("not json", 422), InviteRequestError::Kind::noHttpResponse, std::nullopt},
      {FakeResponse::json(R"({"message":"no"})", 400), InviteRequestError::Kind::wrongHttpStatus, "no"},
      {FakeResponse::json(R"({"error":"x"})", 500), InviteRequestError::Kind::wrongHttpStatus, std::nullopt},
      {FakeResponse::json("", 204), InviteRequestError::Kind::noHttpResponse, std::nullopt},
      {FakeResponse::json("[1]", 200), InviteRequestError::Kind::noHttpResponse, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.response.status);
    // Drops the previous row's record, so lastRequest() below can only return the request of this
    // row.
    server.clearRequests();
    server.route("PUT", path, row.response);
    auto delegate = std::make_shared<RecordingRequestDelegate>();
    auto request = InvitationUpdateRequest::create(invitation, server.baseUrl(), crafted, delegate);
    auto outcome = send(request, delegate);
    EXPECT_EQ(outcome.success, !row.expected);
    EXPECT_EQ(inviteRequestErrorKind(outcome.error), row.expected);
    EXPECT_EQ(outcome.message, row.message);
    auto recorded = lastRequest();
    EXPECT_EQ(recorded.method, "PUT");
    EXPECT_EQ(recorded.path, path);
    EXPECT_EQ(recorded.query, "");
    // The comparison is on text, so key order matters. The missing email is sent as an explicit
    // null, and the password appears unchanged because none of its characters needs escaping in
    // JSON.
    EXPECT_EQ(recorded.body, R"({"oldPassword":"p&w=1#2+3%4 5","newPassword":"new secret","givenName":"Jane",)"
                             R"("surname":"Doe","username":"jdoe","email":null})");
    // The plain type without a charset, unlike the default in the session configuration; the
    // request's own value wins.
    EXPECT_EQ(recorded.header("Content-Type"), "application/json");
  }
}

// An answer whose tree would cost more than its size allows fails as one beyond its bound does, in
// the transport, on both requests: a message and a long list of empty lists.
TEST_F(InvitationLoopbackTest, AnAnswerWhoseTreeWouldCostTooMuchFailsAsTooLarge) {
  std::string costly = R"({"message":"no","zz":[[])";
  // Starts at 1 because the opening text already holds the first empty list, which makes 100,000
  // lists in all. At three bytes each the body is only about 300 kB, but every list needs a node
  // of its own when parsed.
  for (int at = 1; at < 100'000; ++at) costly += ",[]";
  costly += "]}";
  server.route("GET", "/vizaz/security/rest/users/u1/invitations", FakeResponse::json(costly));
  server.route("PUT", "/vizaz/security/rest/users/u1/invitations", FakeResponse::json(costly));
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto check = send(std::make_shared<InvitationGetRequest>(server.baseUrl(), "u1", "pw", delegate), delegate);
  auto second = std::make_shared<RecordingRequestDelegate>();
  auto accept = send(InvitationUpdateRequest::create({}, server.baseUrl(), "u1", second), second);
  for (const auto& outcome : {check, accept}) {
    EXPECT_FALSE(outcome.success);
    const auto network = std::dynamic_pointer_cast<const platform::NetworkError>(outcome.error);
    // Stops here when the error has another type, since the next line dereferences the pointer.
    ASSERT_TRUE(network);
    EXPECT_EQ(network->kind(), platform::NetworkError::Kind::dataLengthExceedsMaximum);
  }
}

// The same refused connection is reported differently: the check hands on the NetworkError itself,
// while the acceptance turns it into noHttpResponse. An answer that is too large, as in the test
// above, reaches both as a NetworkError.
TEST_F(InvitationLoopbackTest, TransportFailures) {
  auto delegate = std::make_shared<RecordingRequestDelegate>();
  auto check = send(std::make_shared<InvitationGetRequest>("http://127.0.0.1:1", "u", "p", delegate), delegate);
  EXPECT_TRUE(std::dynamic_pointer_cast<const platform::NetworkError>(check.error));
  auto second = std::make_shared<RecordingRequestDelegate>();
  auto accept = send(InvitationUpdateRequest::create({}, "http://127.0.0.1:1", "u", second), second);
  EXPECT_EQ(inviteRequestErrorKind(accept.error), InviteRequestError::Kind::noHttpResponse);
}

TEST_F(InvitationLoopbackTest, HostsThatMayNotCarryAnInvitationFailBeforeSending) {
  // Plain http is refused for a named server, although the tests above use it with 127.0.0.1. The
  // other entries fail for a different scheme, a space in the host, an empty string and a missing
  // scheme.
  for (const char* host : {"http://server.example", "ftp://server.example", "https://bad host", "", "server.example"}) {
    auto delegate = std::make_shared<RecordingRequestDelegate>();
    auto request = std::make_shared<InvitationGetRequest>(host, "u", "p", delegate);
    // Calls the API directly instead of send(), which would run the main loop and so hide a
    // delegate call that came late.
    api.get(request);
    EXPECT_EQ(delegate->outcome.calls, 1) << host;  // before `get` returned
    EXPECT_EQ(inviteRequestErrorKind(delegate->outcome.error), InviteRequestError::Kind::invalidURL) << host;
  }
  // The address is rejected before the dependencies' prepare hook sees the request, so nothing is
  // added to it and nothing reaches the server.
  EXPECT_EQ(dependencies->prepareCalls, 0);
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace brenvoldkit
