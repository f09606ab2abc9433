// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/NetworkTestSupport.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/testing/FakeHttpServer.h"

namespace platform::testing {
namespace {

class URLSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { HTTPCookieStorage::shared().deleteAllCookies(); }
  void TearDown() override { HTTPCookieStorage::shared().deleteAllCookies(); }

  SessionWaiter::Values send(URLSession& s, URLRequest request, std::optional<Data> uploadBody = std::nullopt) {
    SessionWaiter waiter;
    auto task = uploadBody ? std::shared_ptr<URLSessionTask>(s.uploadTask(std::move(request), *uploadBody, waiter.callback()))
                           : std::shared_ptr<URLSessionTask>(s.dataTask(std::move(request), waiter.callback()));
    task->resume();
    auto result = waiter.wait();
    return result ? *result : SessionWaiter::Values{};
  }

  FakeHttpServer server;
  std::shared_ptr<URLSession> session = URLSession::create();
};

TEST_F(URLSessionTest, HeadersAndBodiesGoAsSentAndComeBackWhole) {
  server.route("POST", "/brenvold/api/v1/devices",
               FakeResponse{201, {{"X-Reply", "yes"}, {"Set-Cookie", "a=1"}}, R"({"results":[]})"});
  URLSessionConfiguration configuration;
  configuration.httpAdditionalHeaders.setValue("application/json; charset=utf-8", "Accept");
  configuration.httpAdditionalHeaders.setValue("from-configuration", "X-Both");
  auto s = URLSession::create(configuration);

  URLRequest request(urlOf(server.url("/brenvold/api/v1/devices?locale=de_CH&filter=%7B%7D")));
  request.setHttpMethod("POST");
  request.setValue("application/json; charset=utf-8", "Content-Type");
  request.setValue("from-request", "X-Both");
  request.addValue("one", "X-List");
  request.addValue("two", "x-list");
  auto [data, response, error] = send(*s, request, dataFromString(R"({"name":"Pad"})"));

  EXPECT_FALSE(error);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 201);
  EXPECT_EQ(response->value("x-reply"), "yes");
  EXPECT_EQ(response->url(), request.url());
  EXPECT_EQ(data, dataFromString(R"({"results":[]})"));

  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "POST");
  EXPECT_EQ(recorded[0].path, "/brenvold/api/v1/devices");
  EXPECT_EQ(recorded[0].query, "locale=de_CH&filter=%7B%7D");
  EXPECT_EQ(recorded[0].body, R"({"name":"Pad"})");
  EXPECT_EQ(recorded[0].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(recorded[0].header("Accept"), "application/json; charset=utf-8");
  EXPECT_EQ(recorded[0].header("X-Both"), "from-request");
  EXPECT_EQ(recorded[0].header("X-List"), "one, two");
  EXPECT_FALSE(recorded[0].header("Expect"));
}

TEST_F(URLSessionTest, MethodsAndBodiesOfDataTasks) {
  server.route("DELETE", "/item", FakeResponse{204, {}, ""});
  server.route("PUT", "/item", FakeResponse::json("{}"));
  server.route("GET", "/item", FakeResponse::json("{}"));

  URLRequest del(urlOf(server.url("/item")));
  del.setHttpMethod("DELETE");
  auto [data, response, error] = send(*session, del);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 204);
  // An answer without a body still gives data: present and empty.
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->empty());

  URLRequest put(urlOf(server.url("/item")));
  put.setHttpMethod("PUT");
  send(*session, put, Data());

  // A bare URL is a GET with the configuration's timeout.
  SessionWaiter waiter;
  session->dataTask(urlOf(server.url("/item")), waiter.callback())->resume();
  ASSERT_TRUE(waiter.wait());

  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].method, "DELETE");
  EXPECT_EQ(recorded[0].body, "");
  EXPECT_EQ(recorded[1].method, "PUT");
  EXPECT_EQ(recorded[1].header("Content-Length"), "0");
  EXPECT_EQ(recorded[2].method, "GET");
}

TEST_F(URLSessionTest, CompletionRunsOnceOnTheDelegateQueue) {
  RunLoop::resetMainForTesting(Clock::system());
  server.route("GET", "/x", FakeResponse::json("{}"));
  auto onMain = URLSession::create({}, &RunLoop::main());
  bool ranOnMain = false;
  SessionWaiter waiter(Seconds(10), &RunLoop::main());
  auto callback = waiter.callback();
  onMain->dataTask(URLRequest(urlOf(server.url("/x"))), [&, callback](auto data, auto response, auto error) {
    ranOnMain = RunLoop::main().isCurrent();
    callback(std::move(data), std::move(response), std::move(error));
  })->resume();
  ASSERT_TRUE(waiter.wait());
  EXPECT_TRUE(ranOnMain);

  // A task that runs, then is cancelled after it completed, completes only once.
  SessionWaiter second(Seconds(10), &RunLoop::main());
  auto task = onMain->dataTask(URLRequest(urlOf(server.url("/x"))), second.callback());
  task->resume();
  ASSERT_TRUE(second.wait());
  task->cancel();
  task->resume();
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(second.callCount(), 1);
  EXPECT_EQ(task->state(), URLSessionTask::State::completed);
}

TEST_F(URLSessionTest, SessionMayBeDroppedInItsOwnCompletion) {
  server.route("GET", "/x", FakeResponse::json("{}"));
  auto owned = URLSession::create();
  CompletionWaiter<> waiter;
  auto callback = waiter.callback();
  owned->dataTask(URLRequest(urlOf(server.url("/x"))), [&owned, callback](auto, auto, auto) {
    owned.reset();
    callback();
  })->resume();
  ASSERT_TRUE(waiter.wait());
}

TEST_F(URLSessionTest, TransportFailuresGiveNoDataAndAnError) {
  server.route("GET", "/slow", FakeResponse{200, {}, "late", "text/plain", Seconds(30)});
  server.route("GET", "/drop", FakeResponse{200, {}, "0123456789", "text/plain", Seconds(0), true, 4});
  FakeHttpServer closed;
  auto closedUrl = closed.url("/x");
  closed.stop();

  URLRequest slow(urlOf(server.url("/slow")));
  slow.setTimeoutInterval(Seconds(0.3));
  struct Case {
    const char* name;
    URLRequest request;
    NetworkError::Kind kind;
  } cases[] = {
      {"timeout", slow, NetworkError::Kind::timedOut},
      {"dropped", URLRequest(urlOf(server.url("/drop"))), NetworkError::Kind::networkConnectionLost},
      {"refused", URLRequest(urlOf(closedUrl)), NetworkError::Kind::cannotConnectToHost},
  };
  for (const auto& c : cases) {
    auto [data, response, error] = send(*session, c.request);
    EXPECT_EQ(kindOf(error), c.kind) << c.name << ": " << (error ? error->detail() : "");
    EXPECT_FALSE(data) << c.name;
    EXPECT_FALSE(response) << c.name;
    if (error) {
      EXPECT_EQ(error->domain(), NetworkError::kDomain);
      EXPECT_FALSE(error->localizedDescription().empty());
    }
  }
}

TEST_F(URLSessionTest, CancelCompletesWithCancelled) {
  server.route("GET", "/slow", FakeResponse{200, {}, "late", "text/plain", Seconds(30)});
  SessionWaiter running;
  auto task = session->dataTask(URLRequest(urlOf(server.url("/slow"))), running.callback());
  task->resume();
  task->cancel();
  auto result = running.wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(kindOf(std::get<2>(*result)), NetworkError::Kind::cancelled);
  EXPECT_FALSE(std::get<0>(*result));

  // Never resumed: cancelled without sending.
  SessionWaiter suspended;
  auto idle = session->dataTask(URLRequest(urlOf(server.url("/never"))), suspended.callback());
  idle->cancel();
  result = suspended.wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(kindOf(std::get<2>(*result)), NetworkError::Kind::cancelled);
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/never");
}

TEST_F(URLSessionTest, ManyTasksAtOnce) {
  server.route("GET", "/n", [](const RecordedRequest& r) {
    return FakeResponse{200, {}, r.query, "text/plain", Seconds(0.2)};
  });
  constexpr int kTasks = 24;
  std::vector<std::unique_ptr<SessionWaiter>> waiters;
  for (int i = 0; i < kTasks; ++i) {
    waiters.push_back(std::make_unique<SessionWaiter>());
    session->dataTask(URLRequest(urlOf(server.url("/n?" + std::to_string(i)))), waiters.back()->callback())->resume();
  }
  for (int i = 0; i < kTasks; ++i) {
    auto result = waiters[i]->wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<0>(*result), dataFromString(std::to_string(i)));
  }
}

TEST_F(URLSessionTest, RedirectToAnotherOriginDropsDeviceHeadersAndCredentials) {
  FakeHttpServer other;
  other.route("GET", "/landing", FakeResponse::json("{}"));
  server.route("GET", "/same", FakeResponse::redirect("/moved"));
  server.route("GET", "/moved", FakeResponse::redirect(other.url("/landing")));

  URLSessionConfiguration configuration;
  configuration.httpAdditionalHeaders.setValue("key-1", "Brenvold-Device-Key");
  configuration.httpAdditionalHeaders.setValue("application/json", "Accept");
  auto s = URLSession::create(configuration);
  URLRequest request(urlOf(server.url("/same")));
  request.setValue("uuid-1", "Brenvold-Device-Uuid");
  request.setValue("Basic eDp5", "Authorization");
  request.setValue("manual=1", "Cookie");
  request.setValue("kept", "X-Trace");
  auto [data, response, error] = send(*s, request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 200);
  EXPECT_EQ(response->url(), urlOf(other.url("/landing")));

  auto here = server.requests();
  ASSERT_EQ(here.size(), 2u);
  for (const auto& r : here) {  // same origin: everything goes
    EXPECT_EQ(r.header("Brenvold-Device-Key"), "key-1") << r.path;
    EXPECT_EQ(r.header("Brenvold-Device-Uuid"), "uuid-1") << r.path;
    EXPECT_EQ(r.header("Authorization"), "Basic eDp5") << r.path;
  }
  auto there = other.requests();
  ASSERT_EQ(there.size(), 1u);
  for (const char* field : {"Brenvold-Device-Key", "Brenvold-Device-Uuid", "Authorization", "Cookie"}) {
    EXPECT_FALSE(there[0].header(field)) << field;
  }
  EXPECT_EQ(there[0].header("X-Trace"), "kept");
  EXPECT_EQ(there[0].header("Accept"), "application/json");
}

TEST_F(URLSessionTest, RedirectAfterPostWith303BecomesGet) {
  server.route("POST", "/form", FakeResponse::redirect("/result", 303));
  server.route("GET", "/result", FakeResponse::json("{}"));
  URLRequest request(urlOf(server.url("/form")));
  request.setHttpMethod("POST");
  auto [data, response, error] = send(*session, request, dataFromString("a=1"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 200);
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1].method, "GET");
  EXPECT_EQ(recorded[1].body, "");
}

TEST_F(URLSessionTest, CookieSetOnTheOlderConnectionIsSentByTheSession) {
  RunLoop::resetMainForTesting(Clock::system());
  server.route("POST", "/vizaz/security/login",
               FakeResponse{200, {{"Set-Cookie", "JSESSIONID=s3cr3t; Path=/; HttpOnly"}}, "{}"});
  server.route("GET", "/brenvold/api/v1/me", FakeResponse::json("{}"));

  URLRequest login(urlOf(server.url("/vizaz/security/login")));
  login.setHttpMethod("POST");
  login.setHttpBody(dataFromString("{}"));
  struct Done : URLConnectionDelegate {
    bool finished = false;
    void didFinishLoading(URLConnection&) override { finished = true; }
  };
  auto delegate = std::make_shared<Done>();
  URLConnection::create(login, delegate);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->finished; }, Seconds(10)));

  send(*session, URLRequest(urlOf(server.url("/brenvold/api/v1/me"))));
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1].header("Cookie"), "JSESSIONID=s3cr3t");

  // A session without a cookie store sends none.
  auto plain = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
  send(*plain, URLRequest(urlOf(server.url("/brenvold/api/v1/me"))));
  EXPECT_FALSE(server.requests().back().header("Cookie"));
}

TEST_F(URLSessionTest, PlainHttpToAHostThatIsNotLoopbackIsRefusedBeforeSending) {
  // 192.0.2.1 is a documentation address: refused here before any connection is tried.
  auto [data, response, error] = send(*session, URLRequest(urlOf("http://192.0.2.1/brenvold/api/v1/me")));
  EXPECT_EQ(kindOf(error), NetworkError::Kind::insecureHttpRefused);
  EXPECT_FALSE(data);
  EXPECT_FALSE(response);

  // Also when a loopback server redirects there.
  server.route("GET", "/away", FakeResponse::redirect("http://192.0.2.1/x"));
  std::tie(data, response, error) = send(*session, URLRequest(urlOf(server.url("/away"))));
  EXPECT_EQ(kindOf(error), NetworkError::Kind::insecureHttpRefused);

  // And anything but http(s).
  std::tie(data, response, error) = send(*session, URLRequest(urlOf("file:///etc/hostname")));
  EXPECT_EQ(kindOf(error), NetworkError::Kind::unsupportedURL);
}

}  // namespace
}  // namespace platform::testing
