// SPDX-License-Identifier: Apache-2.0
// The URL session against plain libcurl, on a loopback server that runs in a child process (forked
// before any thread starts): the CPU figures are the client's alone (this process, all its
// threads: the session's worker and delegate queue count, the server does not). The server's own
// CPU per round is reported beside them.
//
// Each benchmark compares its arms in one run: one warm-up pass of every arm outside the timing,
// then rounds in rotating order (A B C, B C A, C A B, ...). Per arm it reports the min and median
// wall time of a round, the min and median CPU time of the client (user + system) and the median
// of the server per round, connections opened per round and the longest wait for a completion
// (gap); the client's peak RSS and the machine's load average are reported beside them.
//
// - Sequential: 1,000 GETs of a 2 KB JSON body, each sent once the previous one completed: the
//   session on the main run loop (the application's), a session with its own delegate queue and
//   the bare transport on its worker (each with and without the worker's idle spin), and libcurl
//   easy.
// - Concurrent: 5,000 GETs with 32 in flight, against libcurl's multi interface.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/testing/FakeHttpServer.h"

namespace {

constexpr int kSequentialRequests = 1000;
constexpr int kConcurrentRequests = 5000;
constexpr int kInFlight = 32;
constexpr const char* kStatsPath = "/stats";

std::string jsonBody() {
  std::string body = R"({"results":[)";
  for (int i = 0; body.size() < 2000; ++i) {
    if (i > 0) body += ",";
    body += R"({"uuid":"00000000-0000-0000-0000-)" + std::to_string(100000000000 + i) + R"(","name":"App"})";
  }
  return body + "]}";
}

double cpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// The server's process: serves until the client's end of `control` closes. Besides the data it
/// answers `kStatsPath` with "connections cpu": the connections the requests since the last such
/// call came over, and its own CPU seconds so far.
[[noreturn]] void serve(int portOut, int control) {
  platform::testing::FakeHttpServer::Options options;
  options.keepAlive = true;
  options.workerThreads = 2 * kInFlight;  // every connection of the concurrent runs served at once
  platform::testing::FakeHttpServer server(options);
  server.route("GET", "/data.json", platform::testing::FakeResponse::json(jsonBody()));
  server.route("GET", kStatsPath, [&server](const platform::testing::RecordedRequest&) {
    std::set<int> ports;
    for (const auto& request : server.requests()) {
      if (request.path != kStatsPath) ports.insert(request.remotePort);
    }
    server.clearRequests();
    return platform::testing::FakeResponse{
        200, {}, std::to_string(ports.size()) + " " + std::to_string(cpuSeconds()), "text/plain"};
  });
  const int port = server.port();
  if (write(portOut, &port, sizeof port) != sizeof port) std::_Exit(1);
  close(portOut);
  char byte;
  while (read(control, &byte, 1) > 0) {
  }
  std::_Exit(0);
}

/// The server's base URL; set by `startServer` before anything else runs.
std::string gBaseUrl;

/// Forks the server's process (before this one starts any thread); it ends with this process.
bool startServer() {
  int portPipe[2];
  int control[2];
  if (pipe(portPipe) != 0 || pipe(control) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(portPipe[0]);
    close(control[1]);
    serve(portPipe[1], control[0]);
  }
  close(portPipe[1]);
  close(control[0]);  // control[1] stays open until this process ends
  int port = 0;
  const bool ok = read(portPipe[0], &port, sizeof port) == sizeof port;
  close(portPipe[0]);
  gBaseUrl = "http://127.0.0.1:" + std::to_string(port);
  return ok;
}

const std::string& dataUrl() {
  static const std::string url = gBaseUrl + "/data.json";
  return url;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

/// The server's connections since the last call, and its CPU seconds so far (on a connection of
/// its own, outside the timed region).
std::pair<double, double> serverStats() {
  static CURL* easy = curl_easy_init();
  static const std::string url = gBaseUrl + kStatsPath;
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(easy) != CURLE_OK) std::abort();
  double connections = 0;
  double cpu = 0;
  if (std::sscanf(body.c_str(), "%lf %lf", &connections, &cpu) != 2) std::abort();
  return {connections, cpu};
}

struct Arm {
  std::string name;
  std::function<void()> round;
  std::vector<double> wall{};
  std::vector<double> cpu{};
  std::vector<double> serverCpu{};
  std::vector<double> connections{};
  std::vector<double> gap{};
};

/// The longest time between two completions (or from the start to the first) of the round that
/// runs; rounds that complete requests call `completed()`.
struct Gaps {
  std::chrono::steady_clock::time_point last;
  double longest = 0;
  void start() {
    last = std::chrono::steady_clock::now();
    longest = 0;
  }
  void completed() {
    auto now = std::chrono::steady_clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
  }
};
Gaps gaps;

double loadAverage() {
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// Runs the arms interleaved for `rounds` rounds and reports them as counters (milliseconds).
void compare(benchmark::State& state, std::vector<Arm> arms, int rounds) {
  for (auto _ : state) {
    for (auto& arm : arms) arm.round();  // warm-up: connections, caches, first heap growth
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t i = 0; i < arms.size(); ++i) {
        auto& arm = arms[(r + i) % arms.size()];
        const double serverCpuBefore = serverStats().second;
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        gaps.start();
        arm.round();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        arm.cpu.push_back(cpuSeconds() - cpuBefore);
        arm.wall.push_back(wall);
        const auto [connections, serverCpu] = serverStats();
        arm.connections.push_back(connections);
        arm.serverCpu.push_back(serverCpu - serverCpuBefore);
        arm.gap.push_back(gaps.longest);
        total += wall;
      }
    }
    state.SetIterationTime(total);
  }
  for (const auto& arm : arms) {
    state.counters[arm.name + "_min_ms"] = *std::min_element(arm.wall.begin(), arm.wall.end()) * 1e3;
    state.counters[arm.name + "_median_ms"] = median(arm.wall) * 1e3;
    state.counters[arm.name + "_cpu_min_ms"] = *std::min_element(arm.cpu.begin(), arm.cpu.end()) * 1e3;
    state.counters[arm.name + "_cpu_median_ms"] = median(arm.cpu) * 1e3;
    state.counters[arm.name + "_server_cpu_median_ms"] = median(arm.serverCpu) * 1e3;
    state.counters[arm.name + "_connections_median"] = median(arm.connections);
    state.counters[arm.name + "_connections_max"] = *std::max_element(arm.connections.begin(), arm.connections.end());
    state.counters[arm.name + "_gap_max_ms"] = *std::max_element(arm.gap.begin(), arm.gap.end()) * 1e3;
  }
  state.counters["peak_rss_MiB"] = peakRssMiB();
  state.counters["load_average"] = loadAverage();
}

// --- sequential -------------------------------------------------------------------------------

/// As the application runs it: completions on the main run loop, which the sending thread runs.
void sessionSequential(platform::URLSession& session) {
  auto url = *platform::URL::fromString(dataUrl());
  for (int i = 0; i < kSequentialRequests; ++i) {
    bool done = false;
    session
        .dataTask(platform::URLRequest(url),
                  [&](auto data, auto, auto) {
                    if (!data) std::abort();
                    done = true;
                  })
        ->resume();
    platform::RunLoop::main().runUntil([&] { return done; }, platform::Seconds(10));
    gaps.completed();
  }
}

/// A session with its own delegate queue (as the kit's tests use): the load runs on the
/// transport's worker, the completion on the queue's thread, and this thread waits for it.
void queueSessionSequential(platform::URLSession& session) {
  auto url = *platform::URL::fromString(dataUrl());
  for (int i = 0; i < kSequentialRequests; ++i) {
    std::promise<bool> done;
    session.dataTask(platform::URLRequest(url), [&](auto data, auto, auto) { done.set_value(data.has_value()); })
        ->resume();
    if (!done.get_future().get()) std::abort();
    gaps.completed();
  }
}

/// The transport alone, answering on its worker thread: shows what the delegate queue adds.
void transportSequential() {
  struct Waiter final : platform::TransportObserver {
    void didReceiveResponse(platform::HTTPURLResponse) override {}
    void didReceiveData(const char*, std::size_t) override {}
    void didComplete(std::optional<platform::NetworkError> error) override { done.set_value(!error); }
    std::promise<bool> done;
  };
  auto url = *platform::URL::fromString(dataUrl());
  for (int i = 0; i < kSequentialRequests; ++i) {
    auto waiter = std::make_shared<Waiter>();
    auto future = waiter->done.get_future();
    platform::HttpTransport::shared().start(platform::TransportLoad{platform::URLRequest(url), {}, {}, nullptr, {}},
                                            waiter);
    if (!future.get()) std::abort();
    gaps.completed();
  }
}

void curlSequential(CURL* easy) {
  for (int i = 0; i < kSequentialRequests; ++i) {
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, dataUrl().c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK) std::abort();
    gaps.completed();
  }
}

void BM_Sequential(benchmark::State& state) {
  auto session = platform::URLSession::create(platform::URLSessionConfiguration::ephemeralConfiguration(),
                                              &platform::RunLoop::main());
  auto queueSession = platform::URLSession::create(platform::URLSessionConfiguration::ephemeralConfiguration());
  CURL* easy = curl_easy_init();
  auto& transport = platform::HttpTransport::shared();
  // The worker's idle spin (the main run loop never spins).
  auto spinning = [&](auto round) {
    return [&transport, round] {
      transport.setIdleSpin(platform::HttpTransport::kDefaultIdleSpin);
      round();
    };
  };
  auto sleeping = [&](auto round) {
    return [&transport, round] {
      transport.setIdleSpin(std::chrono::microseconds(0));
      round();
    };
  };
  compare(state,
          {{"session", [&] { sessionSequential(*session); }},
           {"queue_session_spin", spinning([&] { queueSessionSequential(*queueSession); })},
           {"queue_session_nospin", sleeping([&] { queueSessionSequential(*queueSession); })},
           {"transport_spin", spinning([] { transportSequential(); })},
           {"transport_nospin", sleeping([] { transportSequential(); })},
           {"curl", [&] { curlSequential(easy); }}},
          9);
  transport.setIdleSpin(platform::HttpTransport::kDefaultIdleSpin);
  curl_easy_cleanup(easy);
}

// --- concurrent -------------------------------------------------------------------------------

void sessionConcurrent(platform::URLSession& session) {
  auto url = *platform::URL::fromString(dataUrl());
  int started = 0;
  int completed = 0;
  std::function<void()> startOne = [&] {
    ++started;
    session
        .dataTask(platform::URLRequest(url),
                  [&](auto data, auto, auto) {
                    if (!data) std::abort();
                    ++completed;
                    gaps.completed();
                    if (started < kConcurrentRequests) startOne();
                  })
        ->resume();
  };
  for (int i = 0; i < kInFlight; ++i) startOne();
  platform::RunLoop::main().runUntil([&] { return completed == kConcurrentRequests; }, platform::Seconds(120));
  if (completed != kConcurrentRequests) std::abort();
}

/// Plain libcurl multi with default settings, each finished handle reused for the next request.
/// The multi handle (and its connection cache) lives across rounds, as the session's transport does.
void curlMultiConcurrent(CURLM* multi, const std::vector<CURL*>& handles) {
  std::vector<std::string> bodies(kInFlight);
  int started = 0;
  int completed = 0;
  auto startOn = [&](std::size_t slot) {
    ++started;
    bodies[slot].clear();
    curl_easy_setopt(handles[slot], CURLOPT_URL, dataUrl().c_str());
    curl_easy_setopt(handles[slot], CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handles[slot], CURLOPT_WRITEDATA, &bodies[slot]);
    curl_easy_setopt(handles[slot], CURLOPT_PRIVATE, reinterpret_cast<void*>(slot));
    curl_multi_add_handle(multi, handles[slot]);
  };
  for (std::size_t i = 0; i < handles.size(); ++i) startOn(i);
  while (completed < kConcurrentRequests) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      if (msg->data.result != CURLE_OK) std::abort();
      ++completed;
      gaps.completed();
      void* slot = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &slot);
      curl_multi_remove_handle(multi, msg->easy_handle);
      if (started < kConcurrentRequests) startOn(reinterpret_cast<std::size_t>(slot));
    }
    if (completed < kConcurrentRequests) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
}

void BM_Concurrent(benchmark::State& state) {
  auto session = platform::URLSession::create(platform::URLSessionConfiguration::ephemeralConfiguration(),
                                              &platform::RunLoop::main());
  CURLM* multi = curl_multi_init();
  std::vector<CURL*> handles(kInFlight);
  for (auto& h : handles) h = curl_easy_init();
  compare(
      state,
      {{"session", [&] { sessionConcurrent(*session); }}, {"curl_multi", [&] { curlMultiConcurrent(multi, handles); }}},
      8);
  for (CURL* h : handles) curl_easy_cleanup(h);
  curl_multi_cleanup(multi);
}

BENCHMARK(BM_Sequential)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Concurrent)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!startServer()) {
    std::fprintf(stderr, "the server's process did not start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
