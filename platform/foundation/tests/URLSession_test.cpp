// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/URLConnection.h"
#include "platform/testing/FakeHttpServer.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/LoopbackListener.h"
#include "platform/testing/NetworkTestSupport.h"
#include "platform/testing/RecordingListener.h"
#include "platform/testing/UnansweringServer.h"

namespace platform::testing {
namespace {

// Runs sessions, the shared transport and older connections against servers on this machine, and
// checks both what the servers received and what the completions were given. In the plain case a
// task is made, resumed and waited for, and its data, response and error come back as one triple.
// Loads run either on a worker or on the main run loop; tests of the latter reset that loop first
// and pump it to let completions in. The cookie store is shared by the whole process, so it is
// emptied around each test. Some tests need servers that close, hold or rush their answers.
class URLSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { HTTPCookieStorage::shared().deleteAllCookies(); }
  void TearDown() override { HTTPCookieStorage::shared().deleteAllCookies(); }

  // Blocks the calling thread until the completion has run, so it suits sessions that do not
  // complete on the main run loop. With no completion in time the triple is empty: neither a
  // response nor an error, which fails tests that expect either.
  SessionWaiter::Values send(URLSession& s, URLRequest request, std::optional<Data> uploadBody = std::nullopt) {
    SessionWaiter waiter;
    // An upload's body is an argument of the task, not a part of the request. An empty body still
    // counts as an upload here, since only the presence of the value is looked at. The casts give
    // both branches the same type.
    auto task = uploadBody
                    ? std::shared_ptr<URLSessionTask>(s.uploadTask(std::move(request), *uploadBody, waiter.callback()))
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
  // Set both here and on the request below; the request's value has to win, and the server must
  // see one value, not two.
  configuration.httpAdditionalHeaders.setValue("from-configuration", "X-Both");
  auto s = URLSession::create(configuration);

  // The query holds escaped braces. They have to reach the server as %7B%7D, neither decoded nor
  // escaped a second time.
  URLRequest request(urlOf(server.url("/brenvold/api/v1/devices?locale=de_CH&filter=%7B%7D")));
  request.setHttpMethod("POST");
  request.setValue("application/json; charset=utf-8", "Content-Type");
  request.setValue("from-request", "X-Both");
  request.addValue("one", "X-List");
  // Field names ignore case, so this adds to the field above instead of starting another, and the
  // server gets "one, two".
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
  // An empty body is still a body: the PUT has to announce a "Content-Length" of 0, which is
  // checked below.
  send(*session, put, Data());

  // A bare URL is a GET with the configuration's timeout.
  SessionWaiter waiter;
  session->dataTask(urlOf(server.url("/item")), waiter.callback())->resume();
  ASSERT_TRUE(waiter.wait());

  auto recorded = server.requests();
  // The three loads ran one after another, each waited for before the next, so the recorded order
  // is the order of sending.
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
  // The waiter gets the main run loop to pump while it waits. The completion is queued on that
  // loop, so a plain blocking wait on this thread would hold it up until the time limit.
  SessionWaiter waiter(Seconds(10), &RunLoop::main());
  auto callback = waiter.callback();
  onMain
      ->dataTask(URLRequest(urlOf(server.url("/x"))),
                 [&, callback](auto data, auto response, auto error) {
                   // Noted before the callback, because the callback ends the wait and the flag is
                   // read right after it.
                   ranOnMain = RunLoop::main().isCurrent();
                   callback(std::move(data), std::move(response), std::move(error));
                 })
      ->resume();
  ASSERT_TRUE(waiter.wait());
  EXPECT_TRUE(ranOnMain);

  // A task that runs, then is cancelled after it completed, completes only once.
  SessionWaiter second(Seconds(10), &RunLoop::main());
  auto task = onMain->dataTask(URLRequest(urlOf(server.url("/x"))), second.callback());
  task->resume();
  ASSERT_TRUE(second.wait());
  // Neither a cancel nor a resume may wake a completed task: its state stays completed and no
  // second completion comes.
  task->cancel();
  task->resume();
  // Lets a wrongly queued second completion run before the calls are counted.
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(second.callCount(), 1);
  EXPECT_EQ(task->state(), URLSessionTask::State::completed);
}

TEST_F(URLSessionTest, ATaskAnsweredOnAQueueOfItsOwnLoadsOffTheMainRunLoopOfItsSession) {
  RunLoop::resetMainForTesting(Clock::system());
  server.route("GET", "/x", FakeResponse::json("{\"a\":1}"));
  // The session's own queue is the main run loop, which nobody pumps here. If any step of the load
  // needed that loop, the wait below would run out.
  auto onMain = URLSession::create({}, &RunLoop::main());
  SerialQueue reader("test.reader");
  bool ranOnReader = false;
  SessionWaiter waiter(Seconds(10));  // the main run loop is never run
  auto callback = waiter.callback();
  onMain
      ->dataTaskAnsweredOn(reader, URLRequest(urlOf(server.url("/x"))),
                           [&, callback](auto data, auto response, auto error) {
                             ranOnReader = reader.isCurrent();
                             callback(std::move(data), std::move(response), std::move(error));
                           })
      ->resume();
  const auto values = waiter.wait();
  ASSERT_TRUE(values);
  EXPECT_TRUE(ranOnReader);
  ASSERT_TRUE(std::get<0>(*values));
  EXPECT_EQ(stringFromData(*std::get<0>(*values)), "{\"a\":1}");
}

TEST_F(URLSessionTest, SessionMayBeDroppedInItsOwnCompletion) {
  server.route("GET", "/x", FakeResponse::json("{}"));
  auto owned = URLSession::create();
  CompletionWaiter<> waiter;
  auto callback = waiter.callback();
  owned
      ->dataTask(URLRequest(urlOf(server.url("/x"))),
                 [&owned, callback](auto, auto, auto) {
                   // The session is captured by reference and the callback by value, so this drops
                   // the test's own hold on the session from inside one of its completions. The
                   // session has to get through its own release while the completion is still on
                   // the stack.
                   owned.reset();
                   callback();
                 })
      ->resume();
  ASSERT_TRUE(waiter.wait());
}

TEST_F(URLSessionTest, TransportFailuresGiveNoDataAndAnError) {
  server.route("GET", "/slow", FakeResponse{200, {}, "late", "text/plain", Seconds(30)});
  server.route("GET", "/drop", FakeResponse{200, {}, "0123456789", "text/plain", Seconds(0), true, 4});
  // A server that has started and stopped leaves an address where nothing listens any more. The
  // URL is taken while it still runs.
  FakeHttpServer closed;
  auto closedUrl = closed.url("/x");
  closed.stop();

  URLRequest slow(urlOf(server.url("/slow")));
  // The server waits 30 seconds and the request allows 0.3, so the timeout comes long before the
  // answer.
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
    // This holds for the dropped answer too, although 4 of its bytes had arrived: a task hands
    // over a whole body or none, unlike the older connection, which delivers the pieces.
    EXPECT_FALSE(data) << c.name;
    EXPECT_FALSE(response) << c.name;
    if (error) {
      EXPECT_EQ(error->domain(), NetworkError::kDomain);
      EXPECT_FALSE(error->localizedDescription().empty());
    }
  }
}

/// Leaves `count` connections to `server` open in the cache of the transport's engine on the main
/// run loop or on its worker.
void keepConnections(UnansweringServer& server, std::size_t count, bool onMainLoop) {
  auto s = onMainLoop ? URLSession::create({}, &RunLoop::main()) : URLSession::create();
  std::vector<std::unique_ptr<SessionWaiter>> waiters;
  for (std::size_t i = 0; i < count; ++i) {
    waiters.push_back(std::make_unique<SessionWaiter>(Seconds(10), onMainLoop ? &RunLoop::main() : nullptr));
    // The loads are all started before the first wait, so they are out together and each needs a
    // connection of its own. One after another they could share a single connection.
    s->dataTask(URLRequest(urlOf(server.url("/warm"))), waiters.back()->callback())->resume();
  }
  for (auto& waiter : waiters) {
    auto result = waiter->wait();
    ASSERT_TRUE(result && !std::get<2>(*result));
  }
}

/// The error that a load of `request` through a URL session ends with; no value: answered.
std::optional<NetworkError> errorOfTask(const URLRequest& request, bool onMainLoop, bool upload) {
  auto s = onMainLoop ? URLSession::create({}, &RunLoop::main()) : URLSession::create();
  SessionWaiter waiter(Seconds(10), onMainLoop ? &RunLoop::main() : nullptr);
  // The same request serves both kinds of task. A GET has no body, so as an upload it goes with an
  // empty one.
  auto task = upload ? std::shared_ptr<URLSessionTask>(
                           s->uploadTask(request, request.httpBody().value_or(Data()), waiter.callback()))
                     : std::shared_ptr<URLSessionTask>(s->dataTask(request, waiter.callback()));
  task->resume();
  auto result = waiter.wait();
  // A load without a completion is turned into an error. No value means answered, so a timeout
  // must not come back as no value.
  return result ? std::get<2>(*result) : NetworkError(NetworkError::Kind::unknown, "no completion");
}

/// The same through an older connection started on the main run loop.
std::optional<NetworkError> errorOfConnection(const URLRequest& request) {
  struct Outcome final : URLConnectionDelegate {
    void didFinishLoading(URLConnection&) override { done = true; }
    void didFailWithError(URLConnection&, const NetworkError& failure) override {
      error = failure;
      done = true;
    }
    // A plain bool is enough, since the callbacks run on the loop that the same thread pumps
    // below.
    bool done = false;
    std::optional<NetworkError> error;
  };
  auto outcome = std::make_shared<Outcome>();
  URLConnection::create(request, outcome);
  // The loop is pumped until the load has ended, so the connection need not be kept by the caller
  // and the outcome is complete when it is read.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome->done; }, Seconds(10)));
  return outcome->error;
}

TEST_F(URLSessionTest, ARequestThatIsNotIdempotentGoesOutOnceWhenItsKeptConnectionClosesUnanswered) {
  // The server may have carried the request out before the connection broke: only a request that
  // may be repeated goes out again, on another kept connection. Left to itself, libcurl sends the
  // request once on each of the six kept connections.
  RunLoop::resetMainForTesting(Clock::system());
  // Several kept connections are needed to show repeated sending: with six to choose from, a
  // request that is wrongly repeated shows up as a count above 1.
  constexpr std::size_t kKept = 6;
  struct Way {
    const char* name;
    // Has to match the thread that the way's loads run on. Kept connections belong to one engine,
    // so warming the other engine would leave this load to open a connection of its own, and
    // nothing would be closed under it.
    bool onMainLoop;
    std::function<std::optional<NetworkError>(const URLRequest&)> send;
  };
  const Way ways[] = {
      {"data task on the worker", false, [](const URLRequest& r) { return errorOfTask(r, false, false); }},
      {"upload task on the worker", false, [](const URLRequest& r) { return errorOfTask(r, false, true); }},
      {"data task on the main run loop", true, [](const URLRequest& r) { return errorOfTask(r, true, false); }},
      {"upload task on the main run loop", true, [](const URLRequest& r) { return errorOfTask(r, true, true); }},
      {"connection on the main run loop", true, errorOfConnection},
      {"synchronous request", false,
       [](const URLRequest& r) { return URLConnection::sendSynchronousRequest(r).error; }},
  };
  for (const auto& way : ways) {
    // GET and PROPFIND may be repeated, POST and PATCH may not. The pair of each shows that the
    // choice goes by what the method means and is not a fixed rule for GET.
    for (std::string method : {"POST", "PATCH", "GET", "PROPFIND"}) {
      SCOPED_TRACE(std::string(way.name) + ", " + method);
      const bool idempotent = method == "GET" || method == "PROPFIND";
      std::atomic<int> closed{0};
      // An idempotent request's first sending is closed; a repeated one is answered.
      UnansweringServer server(kKept, [&](std::string_view, std::string_view path, std::size_t) {
        // For a GET the first sending finds closed at 0 and is closed on, the second finds 1 and
        // is answered, which makes 2 requests. For a POST the first condition is already true, so
        // any number of sendings would be closed on and the count shows how many there were. The
        // warming path is answered.
        return path == "/deployments" && (!idempotent || closed++ == 0);
      });
      keepConnections(server, kKept, way.onMainLoop);
      URLRequest request(urlOf(server.url("/deployments")));
      request.setHttpMethod(method);
      // The idempotent methods go without a body, the others with one.
      if (!idempotent) request.setHttpBody(dataFromString(R"({"app":"notes"})"));

      auto error = way.send(request);
      if (idempotent) {
        EXPECT_FALSE(error) << error->detail();
        EXPECT_EQ(server.count(method, "/deployments"), 2u);
      } else {
        EXPECT_EQ(kindOf(error), NetworkError::Kind::networkConnectionLost) << (error ? error->detail() : "");
        EXPECT_EQ(server.count(method, "/deployments"), 1u);
      }
    }
  }
  // The loads have to be over before the next test resets the loop that they ran on.
  EXPECT_TRUE(finishActiveLoads());
}

TEST_F(URLSessionTest, ASecondSendingThatIsRefusedOpensNoConnection) {
  // With no other connection kept, the second sending would need a new one: it is refused before
  // the connection is opened, not opened and closed unused.
  RunLoop::resetMainForTesting(Clock::system());
  for (const bool onMainLoop : {false, true}) {
    SCOPED_TRACE(onMainLoop ? "on the main run loop" : "on the worker");
    UnansweringServer server(1,
                             [](std::string_view method, std::string_view, std::size_t) { return method == "POST"; });
    keepConnections(server, 1, onMainLoop);
    URLRequest post(urlOf(server.url("/deployments")));
    post.setHttpMethod("POST");
    post.setHttpBody(dataFromString(R"({"app":"notes"})"));
    // The POST goes out on the one kept connection and the server closes it without an answer. The
    // error has to be the loss of that connection, not the inner refusal of a second sending.
    const auto error = errorOfTask(post, onMainLoop, false);
    EXPECT_EQ(kindOf(error), NetworkError::Kind::networkConnectionLost) << (error ? error->detail() : "");
    // The next load needs a connection of its own, accepted after any that the POST opened.
    const auto after = errorOfTask(URLRequest(urlOf(server.url("/after"))), onMainLoop, false);
    EXPECT_FALSE(after) << after->detail();
    EXPECT_EQ(server.count("POST", "/deployments"), 1u);
    // One connection comes from the warming and one from the load of /after. A third would have
    // been opened for the POST's second sending, even if no request had gone out on it.
    EXPECT_EQ(server.connections(), 2u);
  }
  EXPECT_TRUE(finishActiveLoads());
}

TEST_F(URLSessionTest, EachLoadWhoseKeptConnectionClosesUnansweredHasARetryOfItsOwn) {
  // libcurl counts the retries of an easy handle over all its transfers and fails the sixth; a
  // handle goes from load to load. One answer on each connection: each GET after the first goes
  // out on a kept connection that closes, then again on a new one.
  UnansweringServer server(0, [](std::string_view, std::string_view, std::size_t earlier) { return earlier > 0; });
  // Eight loads give seven retries, more than a handle would allow if the count were carried on
  // from load to load.
  constexpr std::size_t kLoads = 8;
  for (std::size_t i = 0; i < kLoads; ++i) {
    auto [data, response, error] = send(*session, URLRequest(urlOf(server.url("/apps"))));
    EXPECT_FALSE(error) << i << ": " << error->detail();
  }
  // The first load finds no kept connection and is sent once; the other seven are sent twice: 1 +
  // 7 * 2 = 15, which is 2 * 8 - 1.
  EXPECT_EQ(server.count("GET", "/apps"), 2 * kLoads - 1);
}

TEST_F(URLSessionTest, CancelCompletesWithCancelled) {
  server.route("GET", "/slow", FakeResponse{200, {}, "late", "text/plain", Seconds(30)});
  SessionWaiter running;
  auto task = session->dataTask(URLRequest(urlOf(server.url("/slow"))), running.callback());
  task->resume();
  // Comes right after the resume, so the load may be at any early stage. Whatever that stage is,
  // the completion has to run with the cancelled error.
  task->cancel();
  auto result = running.wait();
  ASSERT_TRUE(result);
  EXPECT_EQ(kindOf(std::get<2>(*result)), NetworkError::Kind::cancelled);
  EXPECT_FALSE(std::get<0>(*result));

  // Cancelled without sending: never resumed, or resumed after the session was invalidated.
  const auto cancelledUnsent = [&](const std::string& path, const std::function<void(URLSessionTask&)>& start) {
    SessionWaiter waiter;
    auto unsent = session->dataTask(URLRequest(urlOf(server.url(path))), waiter.callback());
    // The caller decides how the task comes to its end; what is checked afterwards is the same for
    // both ways.
    start(*unsent);
    auto answer = waiter.wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(kindOf(std::get<2>(*answer)), NetworkError::Kind::cancelled) << path;
    for (const auto& r : server.requests()) EXPECT_NE(r.path, path);
  };
  // Has to run before the session is invalidated: afterwards a resume too ends as cancelled, and
  // this would no longer be the plain case of a live session.
  cancelledUnsent("/never", [](URLSessionTask& never) { never.cancel(); });
  // The session can still make a task after this, but resuming that task completes it as cancelled
  // instead of sending it.
  session->invalidateAndCancel();
  cancelledUnsent("/late", [](URLSessionTask& late) { late.resume(); });
}

TEST_F(URLSessionTest, ManyTasksAtOnce) {
  server.route("GET", "/n", [](const RecordedRequest& r) {
    // The answer repeats the number in the query, so a mix-up between tasks shows. The delay of
    // 0.2 seconds keeps many of them in flight together.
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
    // Task 7 asked for "/n?7" and has to get "7". The waiters are gone through in the order of
    // starting, whatever the order of the answers.
    EXPECT_EQ(std::get<0>(*result), dataFromString(std::to_string(i)));
  }
}

TEST_F(URLSessionTest, OriginBoundFieldsGoOnlyToHopsTheyApplyToAndCredentialsStayHome) {
  FakeHttpServer other;
  // The chain leaves and comes back: /api/same, /api/moved, /elsewhere, then /landing on the other
  // server, then /api/back. So one load passes through a bound path, an unbound path of the same
  // origin, another origin, and the bound path again.
  other.route("GET", "/landing", FakeResponse::redirect(server.url("/api/back")));
  server.route("GET", "/api/same", FakeResponse::redirect("/api/moved"));
  server.route("GET", "/api/moved", FakeResponse::redirect("/elsewhere"));
  server.route("GET", "/elsewhere", FakeResponse::redirect(other.url("/landing")));
  server.route("GET", "/api/back", FakeResponse::json("{}"));

  auto apiBase = urlOf(server.url("/api"));
  URLSessionConfiguration configuration;
  configuration.originBoundHeaderFields.push_back({"X-Device-Key", "key-1", apiBase});
  configuration.originBoundHeaderFields.push_back({"X-Other-Key", "other", urlOf(other.url("/"))});
  configuration.httpAdditionalHeaders.setValue("application/json", "Accept");
  auto s = URLSession::create(configuration);
  URLRequest request(urlOf(server.url("/api/same")));
  // A field bound on the request has to follow the same rule as one bound in the configuration, so
  // both use the same base.
  request.addOriginBoundHeaderField({"X-Device-Id", "uuid-1", apiBase});
  // This field and the cookie are not bound to a path. They stay through the hops within the first
  // origin, go when the chain leaves it, and do not come back with the return to /api.
  request.setValue("Basic eDp5", "Authorization");
  request.setValue("manual=1", "Cookie");
  request.setValue("kept", "X-Trace");
  auto [data, response, error] = send(*s, request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 200);
  EXPECT_EQ(response->url(), urlOf(server.url("/api/back")));

  // Each hop as the servers received it, in order.
  auto here = server.requests();
  auto there = other.requests();
  ASSERT_EQ(here.size(), 4u);
  ASSERT_EQ(there.size(), 1u);
  struct Hop {
    // A reference into the recorded lists, so those lists must stay unchanged while the hops are
    // checked.
    const RecordedRequest& request;
    std::optional<std::string> deviceKey, deviceId, otherKey, authorization, cookie;
  } hops[] = {
      {here[0], "key-1", "uuid-1", std::nullopt, "Basic eDp5", "manual=1"},           // /api/same
      {here[1], "key-1", "uuid-1", std::nullopt, "Basic eDp5", "manual=1"},           // /api/moved
      {here[2], std::nullopt, std::nullopt, std::nullopt, "Basic eDp5", "manual=1"},  // /elsewhere: not under /api
      {there[0], std::nullopt, std::nullopt, "other", std::nullopt, std::nullopt},    // another origin
      {here[3], "key-1", "uuid-1", std::nullopt, std::nullopt, std::nullopt},         // back under /api
  };
  for (const auto& hop : hops) {
    const auto& r = hop.request;
    EXPECT_EQ(r.header("X-Device-Key"), hop.deviceKey) << r.path;
    EXPECT_EQ(r.header("X-Device-Id"), hop.deviceId) << r.path;
    EXPECT_EQ(r.header("X-Other-Key"), hop.otherKey) << r.path;
    EXPECT_EQ(r.header("Authorization"), hop.authorization) << r.path;
    EXPECT_EQ(r.header("Cookie"), hop.cookie) << r.path;
    EXPECT_EQ(r.header("X-Trace"), "kept") << r.path;
    EXPECT_EQ(r.header("Accept"), "application/json") << r.path;
  }
}

TEST_F(URLSessionTest, TheFieldSourceIsAskedForEachTaskAndItsFieldsStayBoundToTheirOrigin) {
  FakeHttpServer other;
  server.route("GET", "/api/a", FakeResponse::json("{}"));
  other.route("GET", "/api/a", FakeResponse::json("{}"));
  std::optional<std::string> key;  // what the source finds when a task is made
  URLSessionConfiguration configuration;
  // The key is captured by reference, so a later change is seen when the source is asked again;
  // the base is a copy made now.
  configuration.originBoundHeaderSource = [&, base = urlOf(server.url("/api"))] {
    return key ? OriginBoundHeaderFields{{"X-Device-Key", *key, base}} : OriginBoundHeaderFields{};
  };
  auto s = URLSession::create(configuration);

  send(*s, URLRequest(urlOf(server.url("/api/a"))));
  // No new session is made for the new key. The same session has to pick it up with the next task.
  key = "stored-later";
  send(*s, URLRequest(urlOf(server.url("/api/a"))));
  // At this point the source does return a key, but it is bound to the first server. The request
  // goes to the same path on another port, which is another origin.
  send(*s, URLRequest(urlOf(other.url("/api/a"))));
  key = "changed";
  send(*s, URLRequest(urlOf(server.url("/api/a"))));

  auto here = server.requests();
  // The first went out before a key was there, the second with the first key, the third after the
  // change. The request to the other server is not in this list.
  ASSERT_EQ(here.size(), 3u);
  EXPECT_EQ(here[0].header("X-Device-Key"), std::nullopt);
  EXPECT_EQ(here[1].header("X-Device-Key"), "stored-later");
  EXPECT_EQ(here[2].header("X-Device-Key"), "changed");
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].header("X-Device-Key"), std::nullopt) << "another origin gets none";
}

TEST_F(URLSessionTest, AnswersBeyondTheMaximumFailWithoutData) {
  std::string big(10000, 'x');
  server.route("GET", "/big", FakeResponse{200, {}, big, "text/plain"});
  server.route("GET", "/fits", FakeResponse{200, {}, big.substr(0, 4096), "text/plain"});
  // The redirect leads to an answer that would fit, so the failure of this case can come only from
  // the redirect's own body of 10000 bytes. That body counts although it would not be delivered.
  server.route("GET", "/redirect-with-big-body", FakeResponse{302, {{"Location", "/fits"}}, big, "text/plain"});
  URLSessionConfiguration configuration;
  // Pins the default of 64 MiB, or 67,108,864 bytes, before the test lowers it.
  EXPECT_EQ(configuration.maximumResponseBytes, 64u * 1024 * 1024);
  configuration.maximumResponseBytes = 4096;
  auto s = URLSession::create(configuration);
  struct Case {
    const char* path;
    std::optional<NetworkError::Kind> error;
  } cases[] = {
      {"/fits", std::nullopt},
      {"/big", NetworkError::Kind::dataLengthExceedsMaximum},
      {"/redirect-with-big-body", NetworkError::Kind::dataLengthExceedsMaximum},
  };
  for (const auto& c : cases) {
    auto [data, response, error] = send(*s, URLRequest(urlOf(server.url(c.path))));
    EXPECT_EQ(kindOf(error), c.error) << c.path;
    if (c.error) {
      EXPECT_FALSE(data) << c.path;
      EXPECT_FALSE(response) << c.path;
      ASSERT_TRUE(error);
      EXPECT_NE(error->localizedDescription().find("maximum"), std::string::npos);
    } else {
      // Exactly 4096 bytes under a maximum of 4096: the bound itself is still allowed.
      EXPECT_EQ(data ? data->size() : 0u, 4096u) << c.path;
    }
  }
}

TEST_F(URLSessionTest, ARequestsOwnBoundsHoldForItsAnswerAndForAnError) {
  // A request takes at most its own bounds, within the session's: a success's body and an error's
  // (status 400 or more) each its own. Beyond, it fails at the head when "Content-Length" says so,
  // else as soon as the bytes pass the bound. The length announced with an answer that has no body
  // (to a HEAD, a 204, a 304) is no body: neither refused nor room taken for it.
  const std::string big(100'000, 'x');
  for (const char* method : {"GET", "HEAD"}) {
    server.route(method, "/big", FakeResponse{200, {}, big, "text/plain"});
    server.route(method, "/big-refused", FakeResponse{404, {}, big, "text/plain"});
  }
  // A chunked answer has no "Content-Length", so an excess cannot be seen at the head and has to
  // be found while the bytes are counted.
  server.route("GET", "/big-chunked", FakeResponse{.body = big, .contentType = "text/plain", .chunked = true});
  server.route("GET", "/small-refused", FakeResponse{500, {}, big.substr(0, 1000), "text/plain"});
  // Near the session's bound, were it a body.
  const std::vector<std::pair<std::string, std::string>> announced{{"Content-Length", "60000000"}};
  // The announced 60,000,000 bytes are below the session's 64 MiB, so the bound does not refuse
  // them; what is at stake here is the room taken for a body that never comes.
  server.route("HEAD", "/announced", FakeResponse{200, announced, "", "text/plain"});
  server.route("GET", "/announced-204", FakeResponse{204, announced, "", "text/plain"});
  server.route("GET", "/announced-304", FakeResponse{304, announced, "", "text/plain"});
  struct Row {
    const char* method;
    const char* path;
    // No value leaves the session's own maximum as the limit. In the rows, 99,999 against a body
    // of 100,000 is one byte short and fails, while a success ignores an error bound of 10 and an
    // error takes no notice of the bound for successes.
    std::optional<std::uint64_t> bound;
    std::optional<std::uint64_t> errorBound;
    std::optional<NetworkError::Kind> error;
    std::size_t bytes;  // delivered when it succeeds
  } rows[] = {
      {"GET", "/big", std::nullopt, 10, std::nullopt, big.size()},
      {"GET", "/big", big.size(), 10, std::nullopt, big.size()},
      {"GET", "/big", big.size() - 1, std::nullopt, NetworkError::Kind::dataLengthExceedsMaximum, 0},
      {"GET", "/big-chunked", big.size(), std::nullopt, std::nullopt, big.size()},
      {"GET", "/big-chunked", 20'000, std::nullopt, NetworkError::Kind::dataLengthExceedsMaximum, 0},
      {"GET", "/big-refused", std::nullopt, big.size(), std::nullopt, big.size()},
      {"GET", "/big-refused", std::nullopt, 1000, NetworkError::Kind::dataLengthExceedsMaximum, 0},
      {"GET", "/small-refused", big.size(), 1000, std::nullopt, 1000},
      {"GET", "/small-refused", big.size(), 999, NetworkError::Kind::dataLengthExceedsMaximum, 0},
      {"HEAD", "/big", 10, 10, std::nullopt, 0},
      {"HEAD", "/announced", std::nullopt, std::nullopt, std::nullopt, 0},
      {"GET", "/announced-204", std::nullopt, std::nullopt, std::nullopt, 0},
      {"GET", "/announced-304", std::nullopt, std::nullopt, std::nullopt, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + row.path + " " + std::to_string(row.bound.value_or(0)) + "/" +
                 std::to_string(row.errorBound.value_or(0)));
    server.clearRequests();
    URLRequest request(urlOf(server.url(row.path)));
    request.setHttpMethod(row.method);
    request.setMaximumResponseBytes(row.bound);
    request.setMaximumErrorResponseBytes(row.errorBound);
    // Made after the request, right before the send, so that the preparations above do not count.
    HeapPeak heap;
    auto [data, response, error] = send(*session, request);
    // Room for what comes, not for what is announced (the transfer's own buffers are far less).
    if (const auto peak = heap.peak()) {
      // For "/announced" the row expects 0 bytes, so the peak has to stay below 4 MiB; room for
      // the announced 60,000,000 would be far above that. The check is left out where no peak can
      // be measured.
      EXPECT_LT(*peak, row.bytes + 4 * 1024 * 1024);
    }
    EXPECT_EQ(kindOf(error), row.error);
    if (row.error) {
      EXPECT_FALSE(data);
      EXPECT_FALSE(response);
    } else {
      EXPECT_EQ(data ? data->size() : 0u, row.bytes);
    }
    // A load that fails on its bound is not sent again.
    EXPECT_EQ(server.requestCount(), 1u);
  }
}

TEST_F(URLSessionTest, NoExpectFieldIsSentWhateverTheBodySize) {
  {
    // The fake server's HTTP library drops fields with empty values: this listener keeps the head
    // byte for byte.
    RecordingListener recorder;
    URLRequest request(urlOf(recorder.url("/upload")));
    request.setHttpMethod("POST");
    auto [data, response, error] = send(*session, request, dataFromString("a=1"));
    ASSERT_TRUE(response);
    // Makes sure that the head was really recorded; otherwise the search for "Expect" below would
    // pass on an empty text.
    EXPECT_NE(recorder.firstHead().find("POST /upload HTTP/1.1\r\n"), std::string::npos) << recorder.firstHead();
    EXPECT_EQ(recorder.firstHead().find("Expect"), std::string::npos) << recorder.firstHead();
  }
  // Nor the "100-continue" that the library itself adds to larger bodies.
  server.route("POST", "/upload", FakeResponse::json("{}"));
  URLRequest request(urlOf(server.url("/upload")));
  request.setHttpMethod("POST");
  request.setValue("application/octet-stream", "Content-Type");
  auto [data, response, error] = send(*session, request, Data(2 * 1024 * 1024, 'a'));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 200);
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_FALSE(recorded[0].header("Expect"));
  // The large body has to arrive whole, not just be sent without the field.
  EXPECT_EQ(recorded[0].body.size(), 2u * 1024 * 1024);
}

TEST_F(URLSessionTest, RedirectAfterPostWith303BecomesGet) {
  // A 303 answers a POST by pointing to a result to be fetched, so the next request is a GET and
  // the body stays behind.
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

TEST_F(URLSessionTest, AFragmentStaysHereAndARelativeRedirectResolvesAgainstTheRequestsPath) {
  // The target is relative: its "next" replaces the last part of /dir/page, which gives /dir/next,
  // and its query replaces the old one.
  server.route("GET", "/dir/page", FakeResponse::redirect("next?step=2", 302));
  server.route("GET", "/dir/next", FakeResponse::json("{}"));
  auto [data, response, error] = send(*session, URLRequest(urlOf(server.url("/dir/page?step=1#part"))));
  EXPECT_FALSE(error);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 200);
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].path, "/dir/page");
  // The fragment "#part" belongs to neither the path nor the query that the server sees.
  EXPECT_EQ(recorded[0].query, "step=1");
  EXPECT_EQ(recorded[1].path, "/dir/next");
  EXPECT_EQ(recorded[1].query, "step=2");
}

TEST_F(URLSessionTest, ARedirectNeverCarriesTheBodyToAnotherOrigin) {
  RecordingListener elsewhere;
  struct Case {
    const char* method;
    // The rows are not limited to 307 and 308: a PUT with 301 and a PATCH with 302 are refused as
    // well.
    int status;
    bool upload;
  } cases[] = {{"POST", 307, false}, {"POST", 308, false}, {"POST", 307, true},
               {"PUT", 308, true},   {"PUT", 301, false},  {"PATCH", 302, true}};
  for (const auto& c : cases) {
    server.route(c.method, "/login", FakeResponse::redirect(elsewhere.url("/login"), c.status));
    URLRequest request(urlOf(server.url("/login")));
    request.setHttpMethod(c.method);
    const Data body = dataFromString("{\"password\":\"s3cr3t\"}");
    // The body travels in one of two ways, in the request or as the upload's argument. Both have
    // to be held back, so each row uses one of them and leaves the other unset.
    if (!c.upload) request.setHttpBody(body);
    auto [data, response, error] = send(*session, request, c.upload ? std::optional(body) : std::nullopt);
    EXPECT_EQ(kindOf(error), NetworkError::Kind::redirectRefused) << c.method << " " << c.status;
    EXPECT_FALSE(response);
  }
  // Not even a connection may have been opened: the refusal comes before the other server is
  // contacted at all.
  EXPECT_TRUE(elsewhere.connections().empty()) << elsewhere.received();

  // Within the origin a 307 or 308 keeps the method and the body.
  server.route("POST", "/old", FakeResponse::redirect("/new", 307));
  server.route("POST", "/new", FakeResponse::redirect(server.url("/newest"), 308));
  server.route("POST", "/newest", FakeResponse::json("{}"));
  // Drops the requests recorded by the refused cases, so that the count below covers only the
  // chain from /old.
  server.clearRequests();
  URLRequest request(urlOf(server.url("/old")));
  request.setHttpMethod("POST");
  auto [data, response, error] = send(*session, request, dataFromString("a=1"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 200);
  auto recorded = server.requests();
  // The chain is /old, then /new by a 307, then /newest by a 308. The second redirect names a full
  // URL of the same server, which counts as the same origin just like the relative one.
  ASSERT_EQ(recorded.size(), 3u);
  for (const auto& r : recorded) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "a=1");
  }

  // A request without a body follows a redirect to another origin.
  server.route("GET", "/away", FakeResponse::redirect(elsewhere.url("/landing"), 307));
  std::tie(data, response, error) = send(*session, URLRequest(urlOf(server.url("/away"))));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->url().absoluteString(), elsewhere.url("/landing"));
  // A search backwards from position 0 can match only at the start, so this asks whether the head
  // begins with the GET line.
  EXPECT_EQ(elsewhere.firstHead().rfind("GET /landing HTTP/1.1\r\n", 0), 0u) << elsewhere.firstHead();
}

TEST_F(URLSessionTest, LoadsOfEveryKindInTurnGoOutAsSentOnEitherThread) {
  // One handle carries the loads one after another and is set only where they differ: each must
  // still go out as if it were the first.
  FakeHttpServer keepAlive(FakeHttpServer::Options{.keepAlive = true});
  for (const char* method : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"}) {
    keepAlive.route(method, "/r", FakeResponse::json("{\"ok\":1}"));
  }
  // Neighbouring steps differ in method, body or header, so that a setting left over from the step
  // before shows up. The GET after the POST must have no body, the PUT with an empty body must not
  // take the old one, and the "X-Step" value of one step must not appear in the next.
  struct Step {
    const char* method;
    std::optional<std::string> body;
    const char* header;  // X-Step sent with this value, when set
  } steps[] = {
      {"HEAD", std::nullopt, "1"},
      {"POST", "a=1", nullptr},
      {"GET", std::nullopt, nullptr},
      {"DELETE", std::nullopt, "2"},
      {"PUT", "", nullptr},
      {"PATCH", "p", "3"},
      {"POST", std::nullopt, nullptr},
      {"HEAD", std::nullopt, nullptr},
      {"GET", std::nullopt, "4"},
  };
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  for (bool onMainLoop : {true, false}) {
    SCOPED_TRACE(onMainLoop ? "main run loop" : "own queue");
    auto s = onMainLoop ? URLSession::create({}, &RunLoop::main()) : URLSession::create();
    // Each round starts with an empty list, so that the indexes of the steps and the recorded
    // requests agree.
    keepAlive.clearRequests();
    for (const auto& step : steps) {
      URLRequest request(urlOf(keepAlive.url("/r")));
      request.setHttpMethod(step.method);
      if (step.body) request.setHttpBody(dataFromString(*step.body));
      if (step.header) request.setValue(step.header, "X-Step");
      // Without a loop the waiter just blocks, which is right for the round whose session
      // completes on its own queue.
      SessionWaiter waiter(Seconds(10), onMainLoop ? &RunLoop::main() : nullptr);
      s->dataTask(request, waiter.callback())->resume();
      auto result = waiter.wait();
      ASSERT_TRUE(result) << step.method;
      auto& [data, response, error] = *result;
      ASSERT_TRUE(response) << step.method;
      EXPECT_EQ(response->statusCode(), 200) << step.method;
      // A HEAD succeeds with data that is present and empty, not with missing data.
      EXPECT_EQ(data, dataFromString(std::string_view(step.method) == "HEAD" ? "" : "{\"ok\":1}")) << step.method;
    }
    auto recorded = keepAlive.requests();
    ASSERT_EQ(recorded.size(), std::size(steps));
    for (std::size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_EQ(recorded[i].method, steps[i].method) << i;
      EXPECT_EQ(recorded[i].body, steps[i].body.value_or("")) << i;
      EXPECT_EQ(recorded[i].header("X-Step"),
                steps[i].header ? std::optional<std::string>(steps[i].header) : std::nullopt)
          << i;
    }
    // A count of 1 means that the round's nine loads shared a connection, so no step forced a new
    // one, not even a HEAD or an empty body.
    EXPECT_EQ(keepAlive.connectionCount(), 1u);
  }
}

TEST_F(URLSessionTest, ALoadOnTheMainRunLoopRunsOnItsThreadWhileItIsPumped) {
  // A manual clock: the loop waits on the load's socket in real time all the same.
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  server.route("GET", "/x", FakeResponse::json("{\"a\":1}"));
  server.route("GET", "/moved", FakeResponse::redirect("/x"));
  // Watches the transport directly, below the sessions, because a session would hand its
  // completion to a queue and hide the thread that the load itself ran on.
  struct Recorder final : TransportObserver {
    void willRedirect(const URLRequest& proposed, const HTTPURLResponse&, RedirectDecision decide) override {
      note();
      // The load waits for this decision; passing on the proposed request follows the redirect.
      decide(proposed);
    }
    void didReceiveResponse(HTTPURLResponse response) override {
      note();
      status = response.statusCode();
    }
    void didReceiveData(const char*, std::size_t) override { note(); }
    void didComplete(std::optional<NetworkError> error) override {
      note();
      failed = error.has_value();
      done = true;
    }
    // Called first in each callback, so the list of threads also counts the callbacks.
    void note() { threads.push_back(std::this_thread::get_id()); }
    std::vector<std::thread::id> threads;
    int status = 0;
    bool failed = false;
    bool done = false;
  };
  for (bool onMainLoop : {true, false}) {
    auto recorder = std::make_shared<Recorder>();
    TransportLoad load{URLRequest(urlOf(server.url("/moved")))};
    load.onMainRunLoop = onMainLoop;
    HttpTransport::shared().start(std::move(load), recorder);
    if (onMainLoop) {
      ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->done; }, Seconds(10)));
    } else {
      // Off the main run loop there is nothing to pump. The recorder's plain fields are read only
      // after the load has finished.
      ASSERT_TRUE(finishActiveLoads());
    }
    EXPECT_EQ(recorder->status, 200);
    EXPECT_FALSE(recorder->failed);
    ASSERT_EQ(recorder->threads.size(), 4u);  // redirect, response, data, completion
    for (auto thread : recorder->threads) {
      // In the first round each callback has to run on this thread, in the second none may. The
      // comparison with the flag covers both.
      EXPECT_EQ(thread == std::this_thread::get_id(), onMainLoop);
    }
  }
}

TEST_F(URLSessionTest, ALoadOnTheMainRunLoopCompletesWhereTheLoopRunsButNeverWaits) {
  RunLoop::resetMainForTesting(Clock::system());
  server.route("GET", "/x", FakeResponse::json("{\"a\":1}"));
  auto onMain = URLSession::create({}, &RunLoop::main());
  // Both variables are written by the completion on this thread, inside the pumping call, so they
  // need no lock.
  std::optional<Data> answer;
  bool done = false;
  onMain
      ->dataTask(URLRequest(urlOf(server.url("/x"))),
                 [&](auto data, auto, auto) {
                   answer = std::move(data);
                   done = true;
                 })
      ->resume();
  // Pumped without a wait on the sockets ever, as by a caller busy with work of its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) RunLoop::main().runUntilIdle();
  ASSERT_TRUE(done);
  ASSERT_TRUE(answer);
  EXPECT_EQ(stringFromData(*answer), "{\"a\":1}");
}

TEST_F(URLSessionTest, ARequestResumedOnTheMainRunLoopLeavesBeforeTheLoopRunsAgain) {
  RunLoop::resetMainForTesting(Clock::system());
  FakeHttpServer keepAlive(FakeHttpServer::Options{.keepAlive = true});
  // Fulfilled by the server's handler, so it tells of an arrival without help from the client's
  // loop.
  std::promise<void> arrived;
  int calls = 0;
  keepAlive.route("GET", "/r", [&](const RecordedRequest&) {
    // The first request only opens the connection. The promise is fulfilled for the second alone,
    // since a promise can be set just once.
    if (++calls == 2) arrived.set_value();
    return FakeResponse::json("{}");
  });
  auto onMain = URLSession::create({}, &RunLoop::main());
  for (int i = 0; i < 2; ++i) {
    SessionWaiter waiter(Seconds(10), &RunLoop::main());
    onMain->dataTask(URLRequest(urlOf(keepAlive.url("/r"))), waiter.callback())->resume();
    // The second goes out on the connection the first left open, while this thread does not run
    // the loop.
    if (i == 1) {
      // Blocks this thread without running the loop. The future becomes ready only if the resume
      // itself has already written the request to the open connection; a load that waited for the
      // loop would run into the limit.
      EXPECT_EQ(arrived.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    // Now the loop is pumped, so that the load completes while its waiter still exists. In the
    // first round this also leaves the connection open for the second.
    ASSERT_TRUE(waiter.wait());
  }
  EXPECT_EQ(keepAlive.connectionCount(), 1u);
}

TEST_F(URLSessionTest, LoadsThatCompletionsStartBesideOthersOnTheMainRunLoopAllGoOutOnKeptConnections) {
  RunLoop::resetMainForTesting(Clock::system());
  // The server gets more worker threads than there are loads in flight, 16 against 6.
  FakeHttpServer keepAlive(FakeHttpServer::Options{.keepAlive = true, .workerThreads = 16});
  keepAlive.route("GET", "/n", [](const RecordedRequest& r) { return FakeResponse{200, {}, r.query, "text/plain"}; });
  auto onMain = URLSession::create({}, &RunLoop::main());
  constexpr int kInFlight = 6;
  constexpr int kLoads = 60;
  int started = 0;
  std::vector<std::string> answers(kLoads);
  int completed = 0;
  // Each completion starts the next load while the others are still out, as a screen's icons do.
  std::function<void()> startOne = [&] {
    // The number is taken once and copied into the completion, because the counter moves on before
    // this load's answer arrives.
    const int n = started++;
    onMain
        ->dataTask(URLRequest(urlOf(keepAlive.url("/n?" + std::to_string(n)))),
                   [&, n](auto data, auto, auto) {
                     answers[n] = data ? stringFromData(*data) : "failed";
                     ++completed;
                     // The count of loads in flight stays at six until the last one has been
                     // started, which happens at the 54th completion: 6 + 54 = 60.
                     if (started < kLoads) startOne();
                   })
        ->resume();
  };
  for (int i = 0; i < kInFlight; ++i) startOne();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return completed == kLoads; }, Seconds(20)));
  for (int n = 0; n < kLoads; ++n) EXPECT_EQ(answers[n], std::to_string(n));
  EXPECT_EQ(keepAlive.requestCount(), static_cast<std::size_t>(kLoads));
  // A load started within a completion should find the connection that the finished load has just
  // left. If that connection were not yet free, a seventh would be opened and the count would pass
  // six.
  EXPECT_LE(keepAlive.connectionCount(), static_cast<std::size_t>(kInFlight));
}

/// Answers each request on its one kept connection the moment the request's head is in, from a
/// process of its own that watches the socket without sleeping: its answer often arrives while the
/// client is still in the call that sent the request. The child makes system calls only (this
/// process has threads), and ends with the parent's destructor.
class EagerServer {
 public:
  // The fork duplicates the whole test process. The child goes straight into serve, which does not
  // return, so it never runs the rest of the test.
  EagerServer() : child_(::fork()) {
    if (child_ == 0) serve(listener_.fd());
    if (child_ < 0) ADD_FAILURE() << "no process for the server";
  }
  ~EagerServer() {
    // After a failed fork the child is -1, and a kill with -1 would signal every process that this
    // one may signal. The wait then collects the child, so that it does not stay behind as a
    // zombie.
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  std::string url() const { return listener_.url() + "/"; }

 private:
  [[noreturn]] static void serve(int listener) {
    const int connection = ::accept(listener, nullptr, nullptr);
    static constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    char buffer[4096];
    // A request's head ends in an empty line; requests come one at a time.
    while (connection >= 0) {
      // Returns at once with -1 when nothing has arrived; the length check then leads into the
      // next round. This is the busy watching that makes the answer so quick. The last four bytes
      // of a head have to come in one read for the comparison to find them.
      const auto got = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
      // Zero bytes means that the client has closed the connection, so the child ends.
      if (got == 0) break;
      if (got < 4 || std::memcmp(buffer + got - 4, "\r\n\r\n", 4) != 0) continue;
      // The size is less one to leave out the closing zero byte of the literal. The flag turns a
      // closed connection into an error return instead of a signal.
      if (::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL) < 0) break;
    }
    ::_exit(0);
  }

  // Declared before the process id, and members are set up in this order: the listener exists when
  // the fork happens, so the child inherits its socket and the parent knows its port.
  LoopbackListener listener_{1};
  pid_t child_;
};

TEST_F(URLSessionTest, RequestsThatCompletionsStartOneAfterAnotherOnTheRunningMainLoopAllComplete) {
  RunLoop::resetMainForTesting(Clock::system());
  EagerServer eager;
  const URL url = urlOf(eager.url());
  auto onMain = URLSession::create({}, &RunLoop::main());
  // One at a time, as a login's chain: an answer that comes while its request is sent ends the load
  // within its start, and nothing else wakes the loop.
  constexpr std::size_t kLoads = 1000;
  std::vector<std::string> answers;
  // Refers to itself and to the locals of the test, so they have to stay alive until the loop has
  // stopped.
  std::function<void()> startOne = [&] {
    onMain
        ->dataTask(URLRequest(url),
                   [&](auto data, auto, auto) {
                     answers.push_back(data ? stringFromData(*data) : "failed");
                     // The next load is started within the completion of the last, so there is one
                     // load at a time and nothing else to wake the loop. The final completion
                     // stops it.
                     if (answers.size() < kLoads) {
                       startOne();
                     } else {
                       RunLoop::main().stop();
                     }
                   })
        ->resume();
  };
  RunLoop::main().post(startOne);  // as a tap's task starts a request
  // Only a loop that waits for nothing meets this bound: it then ends the loop, so that the test
  // fails rather than hangs.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // Returns false only if the time has run out and done is still not set. In a good run the
    // watchdog wakes at the end and leaves the loop alone.
    if (!ended.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) RunLoop::main().stop();
  });
  RunLoop::main().run();
  {
    // Set under the lock, so the change cannot fall between the watchdog's look at the flag and
    // its going to sleep.
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  // The thread uses the mutex, the condition and the flag by reference, so it has to end before
  // they go out of scope.
  watchdog.join();
  // If the watchdog had to stop the loop, fewer than 1000 answers are here, and the count shows
  // how far the chain came.
  ASSERT_EQ(answers.size(), kLoads) << "the loop waited with an ended load in hand";
  EXPECT_EQ(std::count(answers.begin(), answers.end(), "ok"), static_cast<std::ptrdiff_t>(kLoads));
}

TEST_F(URLSessionTest, CancelledTasksOfTheMainRunLoopCompleteAlsoWhenTheSessionGoes) {
  RunLoop::resetMainForTesting(Clock::system());
  server.route("GET", "/slow", FakeResponse{200, {}, "{}", "application/json", Seconds(30)});
  for (bool resumedElsewhere : {false, true}) {
    SCOPED_TRACE(resumedElsewhere ? "resumed on another thread" : "resumed on the loop's thread");
    auto onMain = URLSession::create({}, &RunLoop::main());
    // Declared before the task and given the loop, which still has to be pumped after the session
    // is gone for the completion to arrive.
    SessionWaiter waiter(Seconds(10), &RunLoop::main());
    auto task = onMain->dataTask(URLRequest(urlOf(server.url("/slow"))), waiter.callback());
    if (resumedElsewhere) {
      // The loop takes the load in when it next looks; it is cancelled before that.
      std::thread([&] { task->resume(); }).join();
    } else {
      task->resume();  // the request leaves at once
      // Waits until the server has the request, so that this round cancels a load that is truly
      // under way. The other round cancels one that the loop has not yet taken in.
      ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.requestCount() > 0; }, Seconds(10)));
    }
    onMain.reset();  // cancels its tasks
    // The test still holds the task, but the session is gone. The completion has to be delivered
    // all the same, and only once the loop is pumped.
    auto result = waiter.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(kindOf(std::get<2>(*result)), NetworkError::Kind::cancelled);
    // No load may be left behind by the session's end; the server would hold this one for 30
    // seconds.
    EXPECT_TRUE(finishActiveLoads());
    server.clearRequests();
  }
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
  // The login has to be finished first, as its cookie is stored with the answer.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->finished; }, Seconds(10)));

  send(*session, URLRequest(urlOf(server.url("/brenvold/api/v1/me"))));
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 2u);
  // Only the name and value go back to the server. "Path" and "HttpOnly" are instructions to the
  // client and are not sent.
  EXPECT_EQ(recorded[1].header("Cookie"), "JSESSIONID=s3cr3t");

  // A session without a cookie store sends none.
  auto plain = URLSession::create(URLSessionConfiguration::ephemeralConfiguration());
  send(*plain, URLRequest(urlOf(server.url("/brenvold/api/v1/me"))));
  EXPECT_FALSE(server.requests().back().header("Cookie"));
}

TEST_F(URLSessionTest, TaskSendsTheCookiesOfTheStoreWhenItStarted) {
  // A logout starts its request and clears the cookies at once: the request still ends the session.
  server.route("POST", "/vizaz/security/rest/auth/logout", FakeResponse::json("{}"));
  const URL url = urlOf(server.url("/vizaz/security/rest/auth/logout"));
  // Puts the cookie into the shared store directly, as if an earlier answer from this URL had set
  // it.
  HTTPCookieStorage::shared().setCookiesFromResponse({"JSESSIONID=s3cr3t; Path=/"}, url);
  URLRequest logout(url);
  logout.setHttpMethod("POST");
  SessionWaiter waiter;
  auto task = session->uploadTask(logout, dataFromString("{}"), waiter.callback());
  task->resume();
  // Comes straight after the resume, while the load may still be on its way out. The cookies have
  // to be fixed by then: if they were read from the store later, the request could leave without
  // the session it is meant to end.
  HTTPCookieStorage::shared().deleteAllCookies();
  ASSERT_TRUE(waiter.wait());
  EXPECT_EQ(server.requests().back().header("Cookie"), "JSESSIONID=s3cr3t");
}

TEST_F(URLSessionTest, PlainHttpToAHostThatIsNotLoopbackIsRefusedBeforeSending) {
  // 192.0.2.1 is a documentation address: refused here before any connection is tried.
  auto [data, response, error] = send(*session, URLRequest(urlOf("http://192.0.2.1/brenvold/api/v1/me")));
  // The session's other requests here also use plain http, but to this machine; it is the host
  // that makes the difference.
  EXPECT_EQ(kindOf(error), NetworkError::Kind::insecureHttpRefused);
  EXPECT_FALSE(data);
  EXPECT_FALSE(response);

  // Also when a loopback server redirects there.
  server.route("GET", "/away", FakeResponse::redirect("http://192.0.2.1/x"));
  // The check has to be made for each hop and not just for the first URL, which was allowed here.
  // The redirect's answer is not handed over in its place.
  std::tie(data, response, error) = send(*session, URLRequest(urlOf(server.url("/away"))));
  EXPECT_EQ(kindOf(error), NetworkError::Kind::insecureHttpRefused);

  // And anything but http(s).
  std::tie(data, response, error) = send(*session, URLRequest(urlOf("file:///etc/hostname")));
  EXPECT_EQ(kindOf(error), NetworkError::Kind::unsupportedURL);
}

}  // namespace
}  // namespace platform::testing
