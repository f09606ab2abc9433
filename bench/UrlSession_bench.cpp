// SPDX-License-Identifier: Apache-2.0
// 1,000 sequential GETs of a 2 KB JSON body from the loopback server: through the URL session,
// and with plain libcurl easy handles as the baseline.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/testing/FakeHttpServer.h"

namespace {

constexpr int kRequests = 1000;

std::string jsonBody() {
  std::string body = R"({"results":[)";
  for (int i = 0; body.size() < 2000; ++i) {
    if (i > 0) body += ",";
    body += R"({"uuid":"00000000-0000-0000-0000-)" + std::to_string(100000000000 + i) + R"(","name":"App"})";
  }
  return body + "]}";
}

platform::testing::FakeHttpServer& server() {
  static auto* s = [] {
    auto* server = new platform::testing::FakeHttpServer(platform::testing::FakeHttpServer::Options{std::nullopt, true});
    server->route("GET", "/data.json", platform::testing::FakeResponse::json(jsonBody()));
    return server;
  }();
  return *s;
}

/// Waits on the sending thread for the completion of one request.
struct Waiter {
  virtual ~Waiter() = default;
  virtual void completed() = 0;  // on the session's delegate queue
  virtual void wait() = 0;       // on the sending thread
};

/// 1,000 GETs one after another, each sent once the previous one has completed.
void runSequential(benchmark::State& state, platform::URLSession& session, Waiter& waiter) {
  auto url = *platform::URL::fromString(server().url("/data.json"));
  std::atomic<std::size_t> bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      session.dataTask(platform::URLRequest(url), [&](auto data, auto, auto) {
        bytes += data ? data->size() : 0;
        waiter.completed();
      })->resume();
      waiter.wait();
    }
  }
  state.counters["bytes/request"] = static_cast<double>(bytes) / static_cast<double>(state.iterations() * kRequests);
}

/// As the application runs it: completions on the main run loop, which the sending thread runs.
void BM_UrlSession(benchmark::State& state) {
  struct MainLoopWaiter final : Waiter {
    void completed() override { done = true; }
    void wait() override {
      platform::RunLoop::main().runUntil([&] { return done; }, platform::Seconds(10));
      done = false;
    }
    bool done = false;
  } waiter;
  auto session = platform::URLSession::create(platform::URLSessionConfiguration::ephemeralConfiguration(),
                                              &platform::RunLoop::main());
  runSequential(state, *session, waiter);
}

/// Completions on the session's own serial queue while another thread waits for them: one more
/// thread hand-off per request than above.
void BM_UrlSessionOwnQueue(benchmark::State& state) {
  struct QueueWaiter final : Waiter {
    void completed() override {
      std::lock_guard lock(mutex);
      done = true;
      changed.notify_one();
    }
    void wait() override {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done; });
      done = false;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  } waiter;
  auto session = platform::URLSession::create(platform::URLSessionConfiguration::ephemeralConfiguration());
  runSequential(state, *session, waiter);
}

/// The transport alone, answering on its worker thread: shows what the delegate queue adds.
void BM_TransportOnly(benchmark::State& state) {
  struct Waiter final : platform::TransportObserver {
    void didReceiveResponse(const platform::HTTPURLResponse&) override {}
    void didReceiveData(const char*, std::size_t length) override { size += length; }
    void didComplete(std::optional<platform::NetworkError>) override { done.set_value(size); }
    std::size_t size = 0;
    std::promise<std::size_t> done;
  };
  auto url = *platform::URL::fromString(server().url("/data.json"));
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      auto waiter = std::make_shared<Waiter>();
      auto future = waiter->done.get_future();
      platform::HttpTransport::shared().start(platform::TransportLoad{platform::URLRequest(url), {}, {}, nullptr, {}},
                                              waiter);
      bytes += future.get();
    }
  }
  state.counters["bytes/request"] = static_cast<double>(bytes) / static_cast<double>(state.iterations() * kRequests);
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_PlainCurl(benchmark::State& state) {
  auto url = server().url("/data.json");
  CURL* easy = curl_easy_init();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      std::string body;
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
      curl_easy_perform(easy);
      bytes += body.size();
    }
  }
  curl_easy_cleanup(easy);
  state.counters["bytes/request"] = static_cast<double>(bytes) / static_cast<double>(state.iterations() * kRequests);
}

BENCHMARK(BM_UrlSession)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UrlSessionOwnQueue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TransportOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainCurl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
