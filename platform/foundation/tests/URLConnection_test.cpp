// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/URLConnection.h"
#include "platform/testing/FakeHttpServer.h"
#include "platform/testing/NetworkTestSupport.h"
#include "platform/testing/RecordingListener.h"

namespace platform::testing {
namespace {

/// Writes down every event, with whether it ran on the expected queue.
class RecordingDelegate : public URLConnectionDelegate {
 public:
  // The queue is held as a plain pointer and has to outlive the delegate. With refuseRedirects
  // set, the delegate turns down the redirects it is asked about.
  explicit RecordingDelegate(const DispatchQueue* queue, bool refuseRedirects = false)
      : queue_(queue), refuseRedirects_(refuseRedirects) {}

  std::optional<URLRequest> willSendRequest(URLConnection&, URLRequest request,
                                            const HTTPURLResponse& redirect) override {
    note("redirect " + std::to_string(redirect.statusCode()) + " " + request.url().path());
    // No value refuses the redirect; the connection then delivers the redirect's own answer.
    // Returning the request follows it.
    if (refuseRedirects_) return std::nullopt;
    return request;
  }
  void didReceiveResponse(URLConnection&, const HTTPURLResponse& response) override {
    note("response " + std::to_string(response.statusCode()));
  }
  void didReceiveData(URLConnection&, const Data& data) override {
    body += stringFromData(data);
    // Adjoining pieces of a body are noted as one event. How many pieces a body comes in depends
    // on the network, so the event lists would otherwise differ from run to run; the bytes
    // themselves are all collected in body.
    if (events.empty() || events.back() != "data") note("data");
  }
  void didFinishLoading(URLConnection&) override {
    note("finish");
    // Set after the event is noted. The flag is atomic, so a thread that sees it true also sees
    // the final event.
    done = true;
  }
  void didFailWithError(URLConnection&, const NetworkError& error) override {
    note("fail " + std::to_string(error.code()));
    done = true;
  }

  std::vector<std::string> events;
  std::string body;
  std::atomic<bool> done{false};
  bool offQueue = false;

 private:
  void note(std::string event) {
    // The mark sticks: a single event on another queue leaves offQueue true until the end,
    // whatever follows.
    if (!queue_->isCurrent()) offQueue = true;
    events.push_back(std::move(event));
  }
  const DispatchQueue* queue_;
  bool refuseRedirects_;
};

class URLConnectionTest : public ::testing::Test {
 protected:
  // Gives each test a fresh main run loop on the real clock, so that no work left from an earlier
  // test runs in this one and time limits pass in real time.
  void SetUp() override { RunLoop::resetMainForTesting(Clock::system()); }

  void runUntilDone(const RecordingDelegate& delegate) {
    // Events are delivered while the loop is pumped here. A failed assertion returns from this
    // helper alone, so the caller goes on to its own checks after a timeout.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate.done.load(); }, Seconds(10)));
  }

  FakeHttpServer server;
};

TEST_F(URLConnectionTest, EventsArriveInOrderOnTheStartingRunLoop) {
  std::string big(200 * 1024, 'x');
  server.route("GET", "/start", FakeResponse::redirect("/big"));
  server.route("GET", "/big", FakeResponse{200, {}, big, "text/plain"});
  auto delegate = std::make_shared<RecordingDelegate>(&RunLoop::main());
  auto connection = URLConnection::create(URLRequest(urlOf(server.url("/start"))), delegate);
  // A weak reference sees whether the connection still holds the delegate once the test has given
  // up its own reference.
  std::weak_ptr<RecordingDelegate> weak = delegate;
  runUntilDone(*delegate);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"redirect 302 /big", "response 200", "data", "finish"}));
  EXPECT_EQ(delegate->body, big);
  EXPECT_FALSE(delegate->offQueue);
  // The connection reports the request it ended with, not the one it was created for.
  EXPECT_EQ(connection->currentRequest().url().path(), "/big");
  delegate.reset();
  EXPECT_TRUE(weak.expired()) << "the connection lets go of its delegate at the end";
}

TEST_F(URLConnectionTest, RefusedRedirectDeliversTheRedirectAnswer) {
  server.route("GET", "/start", FakeResponse{302, {{"Location", "/elsewhere"}}, "moved", "text/plain"});
  auto delegate = std::make_shared<RecordingDelegate>(&RunLoop::main(), true);
  // The returned connection is dropped at once, and the load still runs to its end: a caller need
  // not keep a connection that it does not want to cancel.
  URLConnection::create(URLRequest(urlOf(server.url("/start"))), delegate);
  runUntilDone(*delegate);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"redirect 302 /elsewhere", "response 302", "data", "finish"}));
  EXPECT_EQ(delegate->body, "moved");
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(URLConnectionTest, ARedirectNeverCarriesTheBodyToAnotherOrigin) {
  RecordingListener elsewhere;
  for (int status : {307, 308}) {
    server.route("POST", "/login", FakeResponse::redirect(elsewhere.url("/login"), status));
    URLRequest request(urlOf(server.url("/login")));
    request.setHttpMethod("POST");
    request.setHttpBody(dataFromString("{\"password\":\"s3cr3t\"}"));
    auto delegate = std::make_shared<RecordingDelegate>(&RunLoop::main());
    URLConnection::create(request, delegate);
    runUntilDone(*delegate);
    // The delegate agreed to the redirect, and the connection still refuses to send the body to
    // the other server. The load ends in an error, with no response event before it.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"redirect " + std::to_string(status) + " /login", "fail -1010"}));
  }
  // A delegate that keeps the redirect's answer gets it.
  auto keeping = std::make_shared<RecordingDelegate>(&RunLoop::main(), true);
  URLRequest request(urlOf(server.url("/login")));
  request.setHttpMethod("POST");
  request.setHttpBody(dataFromString("{}"));
  URLConnection::create(request, keeping);
  runUntilDone(*keeping);
  // The route still holds the 308 from the loop's last round. The answer has no body, so no data
  // event stands between the response and the finish.
  EXPECT_EQ(keeping->events, (std::vector<std::string>{"redirect 308 /login", "response 308", "finish"}));
  EXPECT_TRUE(elsewhere.connections().empty()) << elsewhere.received();

  // Within the origin method and body go along.
  server.route("POST", "/old", FakeResponse::redirect("/new", 307));
  server.route("POST", "/new", FakeResponse::json("{}"));
  request = URLRequest(urlOf(server.url("/old")));
  request.setHttpMethod("POST");
  request.setHttpBody(dataFromString("a=1"));
  auto delegate = std::make_shared<RecordingDelegate>(&RunLoop::main());
  URLConnection::create(request, delegate);
  runUntilDone(*delegate);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"redirect 307 /new", "response 200", "data", "finish"}));
  auto recorded = server.requests();
  // Three requests went to /login, two from the loop and one from the keeping delegate, then /old
  // and /new. Index 4 is therefore the request that followed the redirect within the origin.
  ASSERT_EQ(recorded.size(), 5u);
  EXPECT_EQ(recorded[4].method, "POST");
  EXPECT_EQ(recorded[4].body, "a=1");
}

TEST_F(URLConnectionTest, FailureAfterPartOfTheBody) {
  // The last two values make the server break off after 4 bytes of the 10. What came before the
  // break is still delivered, so the body is "0123" when the error arrives.
  server.route("GET", "/drop", FakeResponse{200, {}, "0123456789", "text/plain", Seconds(0), true, 4});
  auto delegate = std::make_shared<RecordingDelegate>(&RunLoop::main());
  URLConnection::create(URLRequest(urlOf(server.url("/drop"))), delegate);
  runUntilDone(*delegate);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "data", "fail -1005"}));
  EXPECT_EQ(delegate->body, "0123");
}

TEST_F(URLConnectionTest, StartsOnTheRunLoopOfTheStartingThread) {
  server.route("GET", "/x", FakeResponse::json("{}"));
  SerialQueue queue("test.connection");
  auto delegate = std::make_shared<RecordingDelegate>(&queue);
  // Creating the connection within the queue's block makes that queue the starting one, and the
  // events have to come back there rather than on the main run loop.
  queue.sync([&] { URLConnection::create(URLRequest(urlOf(server.url("/x"))), delegate); });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->done.load(); }, Seconds(10)));
  // The events were written on the queue, so they are read there too, after the block that wrote
  // them.
  queue.sync([&] {
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "data", "finish"}));
    EXPECT_FALSE(delegate->offQueue);
  });
}

TEST_F(URLConnectionTest, NotStartedUntilAskedAndCancelStopsEverything) {
  server.route("GET", "/slow", FakeResponse{200, {}, "late", "text/plain", Seconds(30)});
  server.route("GET", "/x", FakeResponse::json("{}"));
  auto idle = std::make_shared<RecordingDelegate>(&RunLoop::main());
  // The last argument false creates the connection without starting it. It stays idle while the
  // other one is started and cancelled.
  auto waiting = URLConnection::create(URLRequest(urlOf(server.url("/x"))), idle, false);

  auto cancelled = std::make_shared<RecordingDelegate>(&RunLoop::main());
  std::weak_ptr<RecordingDelegate> weak = cancelled;
  auto connection = URLConnection::create(URLRequest(urlOf(server.url("/slow"))), cancelled);
  connection->cancel();
  cancelled.reset();
  EXPECT_TRUE(weak.expired()) << "cancel lets go of the delegate";

  // Neither the idle connection nor the cancelled one has brought a request to the server.
  EXPECT_EQ(server.requestCount(), 0u);
  waiting->start();
  // The second start must change nothing: a load started twice would show its events twice in the
  // list below.
  waiting->start();
  runUntilDone(*idle);
  // Runs whatever is still queued, so that a late second delivery would be in the list before it
  // is compared.
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(idle->events, (std::vector<std::string>{"response 200", "data", "finish"}));
}

TEST_F(URLConnectionTest, SynchronousSend) {
  server.route("POST", "/echo", [](const RecordedRequest& r) { return FakeResponse{200, {}, r.body, "text/plain"}; });
  URLRequest request(urlOf(server.url("/echo")));
  request.setHttpMethod("POST");
  request.setHttpBody(dataFromString("ping"));
  auto answer = URLConnection::sendSynchronousRequest(request);
  EXPECT_FALSE(answer.error);
  ASSERT_TRUE(answer.response);
  EXPECT_EQ(answer.response->statusCode(), 200);
  EXPECT_EQ(answer.data, dataFromString("ping"));

  // Plain http to an address that is not loopback is turned down, and the synchronous call reports
  // this in its result like other errors, with no data.
  auto refused = URLConnection::sendSynchronousRequest(URLRequest(urlOf("http://192.0.2.1/")));
  EXPECT_EQ(kindOf(refused.error), NetworkError::Kind::insecureHttpRefused);
  EXPECT_FALSE(refused.data);
}

TEST_F(URLConnectionTest, DownloadModeKeepsOnlyA200Answer) {
  server.route("GET", "/file", FakeResponse{200, {}, "file body", "application/octet-stream"});
  server.route("GET", "/missing", FakeResponse{404, {}, "not here", "text/plain"});
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  auto folder = std::filesystem::temp_directory_path() / ("brenvold-download-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto target = (folder / "a.bin").string();

  auto ok = std::make_shared<RecordingDelegate>(&RunLoop::main());
  auto connection = URLConnection::createDownload(URLRequest(urlOf(server.url("/file"))), ok, target);
  // The download is written beside its target under a ".tmp" name. By the end the target holds the
  // whole body and the temporary file is gone.
  EXPECT_EQ(connection->temporaryDownloadPath(), target + ".tmp");
  runUntilDone(*ok);
  std::stringstream content;
  content << std::ifstream(target).rdbuf();
  EXPECT_EQ(content.str(), "file body");
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

  // A 404 removes the earlier file too and leaves nothing behind.
  auto missing = std::make_shared<RecordingDelegate>(&RunLoop::main());
  // The target is the same path that the first download filled, so the check below covers a file
  // that existed before this load began.
  URLConnection::createDownload(URLRequest(urlOf(server.url("/missing"))), missing, target);
  runUntilDone(*missing);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
  std::filesystem::remove_all(folder);
}

TEST_F(URLConnectionTest, AnswersBeyondTheMaximumFail) {
  server.route("GET", "/big", FakeResponse{200, {}, std::string(5000, 'x'), "text/plain"});
  server.route("GET", "/fits", FakeResponse{200, {}, std::string(1000, 'x'), "text/plain"});
  auto failed = std::make_shared<RecordingDelegate>(&RunLoop::main());
  auto connection = URLConnection::create(URLRequest(urlOf(server.url("/big"))), failed, false);
  EXPECT_EQ(connection->maximumResponseBytes(), URLConnection::kDefaultMaximumResponseBytes);
  // The limit is set between creating and starting, which is why the connection was created
  // without a start. The body of 5000 bytes is then over the limit of 1000.
  connection->setMaximumResponseBytes(1000);
  connection->start();
  runUntilDone(*failed);
  EXPECT_EQ(failed->events.back(),
            "fail " + std::to_string(static_cast<int>(NetworkError::Kind::dataLengthExceedsMaximum)));

  auto fits = std::make_shared<RecordingDelegate>(&RunLoop::main());
  auto exact = URLConnection::create(URLRequest(urlOf(server.url("/fits"))), fits, false);
  // A body of exactly the limit passes: 1000 bytes against 1000. Failure starts with the first
  // byte beyond.
  exact->setMaximumResponseBytes(1000);
  exact->start();
  runUntilDone(*fits);
  EXPECT_EQ(fits->events.back(), "finish");
  EXPECT_EQ(fits->body.size(), 1000u);

  // A download has its own maximum; beyond it nothing is kept.
  auto folder = std::filesystem::temp_directory_path() / ("brenvold-download-limit-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto target = (folder / "a.bin").string();
  auto download = std::make_shared<RecordingDelegate>(&RunLoop::main());
  // The limit of 4096 is below the 5000 bytes of /big, so the download fails partway, and both the
  // target and its temporary file have to be absent afterwards.
  URLConnection::createDownload(URLRequest(urlOf(server.url("/big"))), download, target, 4096);
  runUntilDone(*download);
  EXPECT_EQ(download->events.back(),
            "fail " + std::to_string(static_cast<int>(NetworkError::Kind::dataLengthExceedsMaximum)));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
  std::filesystem::remove_all(folder);
  EXPECT_GT(URLConnection::kDefaultMaximumDownloadBytes, URLConnection::kDefaultMaximumResponseBytes);
}

}  // namespace
}  // namespace platform::testing
