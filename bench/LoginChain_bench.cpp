// SPDX-License-Identifier: Apache-2.0
// The password login through the program, timed where the user sees its end: `brenvold` runs as
// its own process, as a user starts it (its keychain the Secret Service: run under
// scripts/with-services.sh --keyring-only), against the demo server in another process that
// answers each request 20 ms late, set up as the README's `password` set-up (no single sign-on; the
// enrolment lookup hands out no device, so the phone stays unenrolled). The commands go to the
// program's standard input as a user types them. The time runs from writing the password line (the
// login's tap; the program waits for it) to reading the last byte of the screen that command shows:
// the store with the first screen's icons (the program shows a command's screen once nothing loads
// any more; the benchmark checks that the screen is the store and that each icon on it is a
// picture).
//
// Beside it, interleaved (--benchmark_enable_random_interleaving=true, repetitions):
//  - the critical path: the chain's dependent round trips (login, settings, user, enrolment lookup,
//    review workflows, app list), each sent once the last one answered, then the first screen's
//    icons (those the program fetched) all at once: one round trip. Sent with the platform's URL
//    session in this process to the same server; its time is the sum of those round trips.
//  - the program up to the password: started and driven as the login run, without the password.
//  - when the environment variable BRENVOLD_BASELINE_PROGRAM names another `brenvold` binary (an
//    older build), the same login with that binary: the before arm of a change.
// Each program run is a fresh process with a fresh data home; beside its wall time it reports the
// child's whole CPU (user + system, all threads) and peak resident size from wait4: the login's own
// CPU is the login run's less the run up to the password. One warm-up run of each benchmark is
// outside the timed region; the first login prints what reached the server when, and the first
// critical path its round trips. Min and median are reported.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/session/ApplicationDownloadHandler.h"
#include "bench/InterleavedRun.h"
#include "bench/ProgramProcess.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kLatencyMs = "20";
constexpr const char* kLoginBody =
    R"({"userName":"emma.employee","password":"demo-emma-2024","orgaName":"demo-school"})";
// The program shows nothing for a check that holds: its echo marks the end of the screen before it.
constexpr const char* kSync = "expect-not @bench-sync\n";
constexpr const char* kUpToPassword =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n";
constexpr const char* kPassword = "type Password demo-emma-2024\\n\n";

/// The demo server, and what reached it while a trace runs: (when, "METHOD /path -> status").
struct Server {
  Server()
      : process({"--latency-ms", kLatencyMs, "--fault", "status=404@GET /brenvold/api/v1/settings/customLoginSettings",
                 "--fault", "status=404@GET /brenvold/api/v1/devices/unbounded"},
                [this](const std::string& line) {
                  std::lock_guard lock(mutex);
                  if (tracing) trace.emplace_back(Clock::now(), line.substr(0, line.find_last_not_of("\r\n") + 1));
                }) {}

  void startTrace() {
    std::lock_guard lock(mutex);
    trace.clear();
    tracing = true;
  }
  std::vector<std::pair<Clock::time_point, std::string>> endTrace() {
    std::lock_guard lock(mutex);
    tracing = false;
    return std::move(trace);
  }

  std::mutex mutex;
  bool tracing = false;
  std::vector<std::pair<Clock::time_point, std::string>> trace;
  bench::DemoServerProcess process;  // last: its reader uses the fields above
};

Server& server() {
  static Server instance;
  return instance;
}

/// The paths of the icons the program fetched for its first screen (learnt from the first login).
std::vector<std::string> gIconPaths;

/// What one program run showed: the timed part, the child's whole run, and the screen it timed.
struct ProgramRun {
  double timedSeconds = -1;
  bench::Usage usage;
  std::string screen;
};

/// The program's output as it arrives, with the time each byte came.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}

  /// Reads until `marker` follows `from`; the offset where it begins, or npos (the program ended or
  /// said nothing for 30 s).
  std::size_t readUntil(const std::string& marker, std::size_t from) {
    for (;;) {
      if (auto at = text_.find(marker, from); at != std::string::npos) return at;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return std::string::npos;
      char buffer[65536];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return std::string::npos;
      text_.append(buffer, static_cast<std::size_t>(n));
      arrivals_.emplace_back(text_.size(), Clock::now());
    }
  }
  /// When the byte at `offset` arrived.
  Clock::time_point arrivalOf(std::size_t offset) const {
    for (const auto& [end, at] : arrivals_) {
      if (offset < end) return at;
    }
    return arrivals_.back().second;
  }
  const std::string& text() const { return text_; }

 private:
  int fd_;
  std::string text_;
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_;  // (bytes so far, when)
};

bool writeAll(int fd, const std::string& text) {
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

/// The screen is the store, and every icon on it is a picture (its size shows), not a placeholder.
bool showsStoreWithIcons(const std::string& screen) {
  static const std::regex picture(R"(ImageView #appIcon \d+x\d+)");
  static const std::regex icon(R"(ImageView #appIcon )");
  const auto count = [&](const std::regex& pattern) {
    return std::distance(std::sregex_iterator(screen.begin(), screen.end(), pattern), std::sregex_iterator());
  };
  return screen.find("CollectionView #apps") != std::string::npos && count(picture) > 0 &&
         count(picture) == count(icon);
}

/// The binary of the before arm, or empty.
std::string baselineProgram() {
  const char* path = std::getenv("BRENVOLD_BASELINE_PROGRAM");
  return path ? path : "";
}

/// One run of `program` in a fresh data home, typed to the password; with `login`, the password
/// too, timed to the end of the screen it shows.
ProgramRun runProgram(bool login, const std::string& program = bench::kProgram) {
  ProgramRun run;
  const fs::path home = fs::temp_directory_path() / ("login-chain-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all);  // as the program makes it
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return run;
  const auto start = Clock::now();
  const pid_t pid =
      bench::spawn({program, "--server", server().process.url(), "--data-home", home.string()}, in[0], out[1]);
  close(in[0]);
  close(out[1]);
  Output output(out[0]);
  bool shown = false;
  if (pid >= 0 && writeAll(in[1], std::string(kUpToPassword) + kSync)) {
    std::size_t synced = output.readUntil("> " + std::string(kSync), 0);
    if (synced != std::string::npos && login) {
      const std::size_t from = synced + 2 + std::strlen(kSync);
      const auto tap = Clock::now();
      if (writeAll(in[1], std::string(kPassword) + kSync)) {
        const std::size_t end = output.readUntil("> " + std::string(kSync), from);
        if (end != std::string::npos) {
          run.timedSeconds = std::chrono::duration<double>(output.arrivalOf(end - 1) - tap).count();
          run.screen = output.text().substr(from, end - from);
          shown = showsStoreWithIcons(run.screen);
        }
      }
    } else if (synced != std::string::npos) {
      shown = true;
    }
  }
  close(in[1]);  // the end of the input ends the program
  if (pid >= 0) {
    output.readUntil("\x01", 0);  // to the end of its output
    run.usage = bench::waitForChild(pid, start);
  }
  close(out[0]);
  if (!shown || !run.usage.ok) {
    std::fprintf(stderr, "the program's run failed; its output:\n%s\n", output.text().c_str());
    run.timedSeconds = -1;
  }
  fs::remove_all(home);
  return run;
}

/// The program's login with the time each answer left the server; learns the first screen's icons.
ProgramRun tracedLogin() {
  server().startTrace();
  const auto start = Clock::now();
  ProgramRun run = runProgram(true);
  const auto trace = server().endTrace();
  std::printf("the program's login through the store's first icons: %.1f ms (answers from the program's start)\n",
              run.timedSeconds * 1e3);
  static const std::regex iconRequest(R"(GET (/brenvold/api/v1/resources/[^ ]+/content) -> 200)");
  for (const auto& [at, line] : trace) {
    std::printf("  %7.1f ms  %s\n", std::chrono::duration<double, std::milli>(at - start).count(), line.c_str());
    std::smatch match;
    if (std::regex_search(line, match, iconRequest)) gIconPaths.push_back(match[1]);
  }
  std::fflush(stdout);
  return run;
}

// --- the critical path ------------------------------------------------------------------------

struct Request {
  std::string method;
  std::string path;
};

/// The chain's dependent requests, in order.
std::vector<Request> chain() {
  return {{"POST", "/vizaz/security/rest/auth/login?locale=en_US"},
          {"GET", "/brenvold/api/v1/settings?locale=en"},
          {"GET", "/vizaz/system/security/currentAuthorization"},
          {"GET", "/brenvold/api/v1/devices/unbounded?platform=IOS"},
          {"GET", "/brenvold/api/v1/workflows"},
          {"GET", "/brenvold/api/v1/apps?locale=" + platform::percentEncodeQueryValue(brenvold::requestLocale()) +
                      "&filter=" + brenvold::ApplicationDownloadHandler::applicationsFilterFor(nullptr)}};
}

/// Sends `requests` at once on `session` and waits for all their answers; false when one failed.
bool roundTrip(platform::URLSession& session, const std::vector<Request>& requests) {
  std::size_t answered = 0;
  bool failed = false;
  for (const auto& [method, path] : requests) {
    platform::URLRequest request(*platform::URL::fromString(server().process.url() + path));
    request.setHttpMethod(method);
    request.setValue("application/json", "Accept");
    if (method == "POST") {
      request.setValue("application/json", "Content-Type");
      request.setHttpBody(platform::Data(kLoginBody, kLoginBody + std::strlen(kLoginBody)));
    }
    session
        .dataTask(std::move(request),
                  [&](auto data, auto, auto error) {
                    failed = failed || error || !data;
                    ++answered;
                  })
        ->resume();
  }
  platform::RunLoop::main().runUntil([&] { return answered == requests.size(); }, platform::Seconds(30));
  return !failed && answered == requests.size();
}

/// The sum of the chain's round trips and the icons' one; -1 when a request failed. With `print`,
/// each round trip's time is printed.
double criticalPath(bool print = false) {
  auto session = platform::URLSession::create({}, &platform::RunLoop::main());
  double total = 0;
  std::vector<std::vector<Request>> trips;
  for (auto& request : chain()) trips.push_back({std::move(request)});
  std::vector<Request> icons;
  icons.reserve(gIconPaths.size());
  for (const auto& path : gIconPaths) icons.push_back({"GET", path});
  trips.push_back(std::move(icons));
  for (const auto& trip : trips) {
    const auto start = Clock::now();
    if (!roundTrip(*session, trip)) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (print)
      std::printf("  %7.1f ms  %s %s%s\n", seconds * 1e3, trip.front().method.c_str(),
                  trip.front().path.substr(0, trip.front().path.find('?')).c_str(),
                  trip.size() > 1 ? (" and " + std::to_string(trip.size() - 1) + " more at once").c_str() : "");
    total += seconds;
  }
  if (print) std::printf("the critical path: %.1f ms\n", total * 1e3);
  platform::HTTPCookieStorage::shared().deleteAllCookies();
  return total;
}

// --- the benchmarks ---------------------------------------------------------------------------

/// The first login of the process, traced: the icons the critical path asks for.
bool learnt() {
  static const bool done = tracedLogin().timedSeconds > 0 && !gIconPaths.empty();
  return done;
}

void report(benchmark::State& state, const bench::Usage& usage) {
  state.counters["cpu_ms"] = usage.cpuSeconds * 1e3;
  state.counters["peak_rss_MB"] = usage.peakRssMb;
  state.counters["process_wall_ms"] = usage.wallSeconds * 1e3;
}

/// One warm-up `run` per arm, outside the timed region: false when it failed.
template <typename Run>
bool warmedUp(const std::string& arm, Run run) {
  static std::map<std::string, bool> done;
  auto [slot, first] = done.try_emplace(arm, false);
  if (first) slot->second = run();
  return slot->second;
}

void loginRuns(benchmark::State& state, const std::string& program) {
  if (!learnt() || !warmedUp(program, [&] { return runProgram(true, program).timedSeconds > 0; })) {
    state.SkipWithError("the program's login failed");
    return;
  }
  for (auto _ : state) {
    const ProgramRun run = runProgram(true, program);
    if (run.timedSeconds < 0) {
      state.SkipWithError("the program's login failed");
      return;
    }
    state.SetIterationTime(run.timedSeconds);
    report(state, run.usage);
  }
}

void BM_ProgramLoginToIcons(benchmark::State& state) { loginRuns(state, bench::kProgram); }
void BM_BaselineProgramLoginToIcons(benchmark::State& state) { loginRuns(state, baselineProgram()); }

void BM_ProgramUpToPassword(benchmark::State& state) {
  if (!warmedUp("up to the password", [] { return runProgram(false).usage.ok; })) {
    state.SkipWithError("the program's run failed");
    return;
  }
  for (auto _ : state) {
    const ProgramRun run = runProgram(false);
    if (!run.usage.ok) {
      state.SkipWithError("the program's run failed");
      return;
    }
    state.SetIterationTime(run.usage.wallSeconds);
    report(state, run.usage);
  }
}

void BM_CriticalPath(benchmark::State& state) {
  if (!learnt() || !warmedUp("critical path", [] { return criticalPath(true) > 0; })) {  // the warm-up is printed
    state.SkipWithError("a request of the chain failed");
    return;
  }
  for (auto _ : state) {
    const double seconds = criticalPath();
    if (seconds < 0) {
      state.SkipWithError("a request of the chain failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

const auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };

void configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ComputeStatistics("min", minimum);
}
BENCHMARK(BM_ProgramLoginToIcons)->Apply(configure);
BENCHMARK(BM_CriticalPath)->Apply(configure);
BENCHMARK(BM_ProgramUpToPassword)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("BRENVOLD_SECRET_SERVICE")) {
    std::fprintf(stderr,
                 "the program's keychain is the Secret Service: run under scripts/with-services.sh --keyring-only\n");
    return 1;
  }
  platform::RunLoop::setUpMain(platform::Clock::system());
  if (!baselineProgram().empty()) {
    benchmark::RegisterBenchmark("BM_BaselineProgramLoginToIcons", BM_BaselineProgramLoginToIcons)->Apply(configure);
  }
  return runInterleaved(argc, argv);
}
