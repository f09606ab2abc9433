// SPDX-License-Identifier: Apache-2.0
#include "kit/core/RequestSender.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "kit/testing/FakeDependencies.h"
#include "kit/testing/Item.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeUrlSession.h"

namespace brenvoldkit {
namespace {

using platform::testing::FakeAnswer;
using platform::testing::FakeUrlSession;

// Checks how a request is turned into a session task: which kind of task, timeout, cache policy
// and log lines its options give, which registered dependencies it uses, and on which queue its
// answer is read. A fake session records every task and, where a test sets an automatic answer,
// replies without a network. The first test hands its dependencies straight to sendRequest, while
// the other two register theirs through setupBrenvoldApi and start calls on BrenvoldApi. The log
// sink and that registration are process-wide, so the tests set them up and reset them around
// their work.
TEST(RequestSenderTest, OptionsShapeTheTaskAndItsLogging) {
  std::mutex mutex;
  std::vector<std::string> lines;
  auto previousSink = platform::Log::setSink([&](const platform::LogRecord& r) {
    std::lock_guard lock(mutex);
    // Keeps only the first word, enough to tell the lines apart: "Sending request GET ..." becomes
    // "Sending" and "Request GET ..." becomes "Request".
    lines.push_back(r.message.substr(0, r.message.find(' ')));
  });
  bool wasDebug = platform::Log::isDebugEnabled();
  platform::Log::setDebugEnabled(true);

  platform::URLSessionConfiguration configuration;
  // Both settings differ from what a request gets by default, 60 seconds and the protocol cache
  // policy, so the rows can show which source was used.
  configuration.timeoutIntervalForRequest = platform::Seconds(7);
  configuration.requestCachePolicy = platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData;
  auto session = std::make_shared<FakeUrlSession>(configuration);
  session->setAutoAnswer(FakeAnswer::http(200, "{}"));
  const RequestDependencies dependencies{"https://s.example", session};
  const auto url = *platform::URL::fromString("https://s.example/x");

  struct Row {
    OutgoingRequest request;
    FakeUrlSession::Kind kind;
    platform::Seconds timeout;
    platform::URLRequestCachePolicy cachePolicy;
    std::vector<std::string> log;
  };
  const auto kitPolicy = platform::URLRequestCachePolicy::useProtocolCachePolicy;
  // The first row sets nothing but the URL and gets both log lines with the default limits. The
  // second has upload data, which alone makes it an upload task, and logs only the request. The
  // third logs nothing and takes timeout and cache policy from the session configuration.
  const Row rows[] = {
      {{.url = url}, FakeUrlSession::Kind::data, platform::Seconds(60), kitPolicy, {"Sending", "Request"}},
      {{.url = url, .method = "PUT", .upload = platform::dataFromString("{}"), .logging = RequestLogging::requestOnly},
       FakeUrlSession::Kind::upload,
       platform::Seconds(60),
       kitPolicy,
       {"Sending"}},
      {{.url = url, .logging = RequestLogging::none, .timeout = RequestTimeout::session},
       FakeUrlSession::Kind::data,
       platform::Seconds(7),
       configuration.requestCachePolicy,
       {}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const auto& row = rows[i];
    platform::testing::CompletionWaiter<int> answered;
    auto done = answered.callback();
    // A missing response is passed on as 0, so it fails the status check below instead of being
    // dereferenced.
    sendRequest(dependencies, row.request,
                [done](auto, auto response, auto) { done(response ? response->statusCode() : 0); });
    auto status = answered.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(std::get<0>(*status), 200);
    // All rows share one session and each starts exactly one task, so the row index is also the
    // index of the recorded call.
    const auto call = session->calls().at(i);
    EXPECT_EQ(call.kind, row.kind);
    EXPECT_EQ(call.request.httpMethod(), row.request.method);
    EXPECT_EQ(call.request.timeoutInterval(), row.timeout);
    EXPECT_EQ(call.request.cachePolicy(), row.cachePolicy);
    EXPECT_EQ(call.uploadBody.has_value(), row.request.upload.has_value());
    std::lock_guard lock(mutex);
    // Empties the list for the next row. The comparison relies on the response line being logged
    // before the completion runs, since the test goes on as soon as that has been called.
    EXPECT_EQ(std::exchange(lines, {}), row.log);
  }
  platform::Log::setDebugEnabled(wasDebug);
  platform::Log::setSink(previousSink);
}

/// Dependencies whose first answer registers others, as another thread may do at any moment.
class ReplacedWhileRead final : public BrenvoldApiDependencies {
 public:
  // While this is null, reading the server address has no side effect.
  std::shared_ptr<BrenvoldApiDependencies> replacement;
  std::shared_ptr<platform::URLSession> session;

  platform::Seconds requestTimeout() const override { return platform::Seconds(60); }
  std::optional<std::string> primaryServerUrl() const override {
    // Swaps the registration in the middle of a read. The test keeps its own shared pointer to
    // this object, so the swap cannot destroy it while this method is still running.
    if (replacement) setupBrenvoldApi(replacement);
    return "https://first.example";
  }
  void prepare(platform::URLRequest&) const override {}
  std::shared_ptr<platform::URLSession> urlSession() const override { return session; }
  std::optional<std::string> fallbackServerUrl() const override { return std::nullopt; }
};

// If a call looked up the registration once for the server and again for the session, it would
// pair first.example with the second session. The test therefore expects every request in the
// first session, with the first host, and none in the second.
TEST(RequestSenderTest, ARequestTakesServerAndSessionFromOneRegistration) {
  auto previousSink = platform::Log::setSink([](const platform::LogRecord&) {});
  auto firstSession = std::make_shared<FakeUrlSession>();
  auto secondSession = std::make_shared<FakeUrlSession>();
  auto second = std::make_shared<testing::FakeDependencies>();
  second->primary = "https://second.example";
  second->session = secondSession;
  auto first = std::make_shared<ReplacedWhileRead>();
  first->session = firstSession;

  const std::function<void()> starts[] = {
      [] { BrenvoldApi::getResultFromEndpoint<testing::Item>("/x", [](auto) {}); },
      [] { BrenvoldApi::putToEndpoint<testing::Item>(testing::Item{"a"}, "/x", "u", [](auto) {}); },
      [] { BrenvoldApi::getResults<testing::Item>("/x", nullptr, std::nullopt, [](auto) {}); },
      [] { BrenvoldApi::deleteAtEndpoint("/x", [](auto) {}); },
  };
  for (std::size_t i = 0; i < std::size(starts); ++i) {
    first->replacement = second;
    // Needed in every round, because the call in the round before left the second dependencies
    // registered.
    setupBrenvoldApi(first);
    starts[i]();
    ASSERT_EQ(firstSession->calls().size(), i + 1);
    EXPECT_EQ(firstSession->calls()[i].request.url().host(), "first.example");
  }
  EXPECT_TRUE(secondSession->calls().empty());
  setupBrenvoldApi(nullptr);
  platform::Log::setSink(previousSink);
}

TEST(RequestSenderTest, AnAnswerIsReadOnTheQueueTheRequestNamesElseOnTheSessions) {
  auto previousSink = platform::Log::setSink([](const platform::LogRecord&) {});
  platform::SerialQueue delegate("delegate");
  platform::SerialQueue answers("answers");
  auto session = std::make_shared<FakeUrlSession>(platform::URLSessionConfiguration{}, &delegate);
  auto dependencies = std::make_shared<testing::FakeDependencies>();
  dependencies->primary = "https://s.example";
  dependencies->session = session;
  setupBrenvoldApi(dependencies);

  // A null queue means the call names none, and readOn is then the session's delegate queue. No
  // item count means the call must fail.
  struct Row {
    platform::DispatchQueue* named;
    const platform::SerialQueue* readOn;
    const char* body;
    std::optional<std::size_t> items;
  };
  // The last row spells the key "nom", so decoding fails; the failure, too, must arrive on the
  // named queue.
  const Row rows[] = {
      {nullptr, &delegate, R"({"results":[{"name":"a"}]})", 1},
      {&answers, &answers, R"({"results":[{"name":"a"},{"name":"b"}]})", 2},
      {&answers, &answers, R"({"results":[{"nom":"a"}]})", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    session->setAutoAnswer(FakeAnswer::http(200, row.body));
    platform::testing::CompletionWaiter<bool, std::optional<std::size_t>> answered;
    auto done = answered.callback();
    BrenvoldApi::getResults<testing::Item>(
        "/x", nullptr, std::nullopt,
        [done, &row](Result<std::vector<testing::Item>> result) {
          // isCurrent() has to be asked inside the callback, as it depends on the running thread;
          // the answer is then carried to the test thread. Holding row by reference works because
          // wait() below keeps the loop in this round until the callback has run.
          done(row.readOn->isCurrent(), result ? std::optional(result.value().size()) : std::nullopt);
        },
        row.named);
    const auto outcome = answered.wait();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::get<0>(*outcome));
    EXPECT_EQ(std::get<1>(*outcome), row.items);
  }
  setupBrenvoldApi(nullptr);
  platform::Log::setSink(previousSink);
}

}  // namespace
}  // namespace brenvoldkit
