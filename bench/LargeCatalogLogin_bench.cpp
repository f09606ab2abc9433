// SPDX-License-Identifier: Apache-2.0
// The program's password login as the README's "tablet" set-up takes it, against the demo server
// holding the demo's own 29 apps (the reference) and large catalogues (1,000, 10,000 and 50,000
// generated apps): the organisation offers no single sign-on, the program runs as a tablet
// (--device tablet) and the enrolment lookup binds the demo's unbound tablet to the user at login.
// The program `brenvold` runs as its own process, as a user starts it, with a script that logs in,
// waits until the app list is loaded (the menu offers "Compliance": the tablet was bound) and
// quits.
//
// What is counted is the program alone: its wall time from the start to its exit, its CPU (user +
// system, all its threads) and its peak resident size, read with wait4. The demo server is another
// process whose CPU is not counted (it is in the wall: the program waits for its answers). Binding
// the tablet changes the server's state, so every run gets a fresh server with that catalogue,
// started before the run (untimed), and a fresh data home.
//
// Arms, interleaved in one run (--benchmark_enable_random_interleaving=true, 7 repetitions):
//  - BM_ProgramLogin: the login above;
//  - BM_ProgramStart: the same program and server with a script that stops before the password is
//    typed: what the program costs without the login and the catalogue;
//  - BM_ServerAppListAnswer: the server alone answering the app list the program asks for (after a
//    login done outside the timed region, read to the end with libcurl): the server's part of the
//    login's wall;
//  - BM_BaselineProgramLogin and BM_BaselineProgramStart, when the environment variable
//    BRENVOLD_BASELINE_PROGRAM names another `brenvold` binary (an older build, or one built another
//    way): the same two runs with that binary, the "before" arms of a change.
// Every benchmark makes one warm-up run outside the timed region. Google Benchmark reports each
// arm's min and median; at the end a table gives, per arm and size, min and median of CPU, wall and
// peak RSS, the login's CPU against the 29-app login, and the login's own cost (login minus start)
// per 1,000 apps above that at 29 apps (flat when the cost grows linearly with the catalogue). The load average is
// printed before and after: on a busy machine the figures are higher and noisier, the ratios less so.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/session/ApplicationDownloadHandler.h"
#include "bench/InterleavedRun.h"
#include "bench/ProgramProcess.h"
#include "platform/foundation/PercentEncoding.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The demo's own catalogue: the server generates no apps.
constexpr std::int64_t kDemoApps = 29;

// The README's "tablet" set-up: no single sign-on; the menu of a bound tablet offers Compliance.
constexpr const char* kLoginScript =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "type Password demo-emma-2024\\n\n"
    "menu\n"
    "expect Label \"EMMA EMPLOYEE\"\n"
    "expect Cell 2.1 \"Compliance\"\n";
constexpr const char* kStartScript =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "expect placeholder=\"Password\"\n";

using Run = bench::Usage;

/// A demo server process in the "tablet" set-up with `apps` apps.
std::unique_ptr<bench::DemoServerProcess> startServer(std::int64_t apps) {
  std::vector<std::string> options{"--fault", "status=404@GET /brenvold/api/v1/settings/customLoginSettings"};
  if (apps > kDemoApps) options.insert(options.end(), {"--generate-apps", std::to_string(apps)});
  return std::make_unique<bench::DemoServerProcess>(std::move(options));
}

/// The binary of the before arm, or empty.
std::string baselineProgram() {
  const char* path = std::getenv("BRENVOLD_BASELINE_PROGRAM");
  return path ? path : "";
}

/// One run of `program` with `script` against a fresh server of `apps` apps, in a fresh data home.
Run runProgram(const std::string& program, std::int64_t apps, const char* script, bool reportFailure = false) {
  const auto server = startServer(apps);
  const fs::path home = fs::temp_directory_path() / ("large-catalog-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "data");
  { std::ofstream(home / "script.txt") << script; }
  const fs::path output = home / "output.txt";
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  const pid_t pid = bench::spawn({program, "--server", server->url(), "--device", "tablet", "--data-home",
                                  (home / "data").string(), "--script", (home / "script.txt").string()},
                                 -1, out, {"BRENVOLD_KEYCHAIN=memory"}, out);
  close(out);
  if (pid < 0) return Run{};
  const Run run = bench::waitForChild(pid, start);
  if (reportFailure && !run.ok) {
    std::ifstream in(output);
    std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
  }
  fs::remove_all(home);
  return run;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* received) {
  *static_cast<std::size_t*>(received) += size * count;
  return size * count;
}

/// The app list as the program asks for it from a fresh server, after a login outside the timed
/// region; wall seconds of the request (negative when it failed) and the size of the answer.
std::pair<double, std::size_t> serverAnswer(std::int64_t apps) {
  const auto server = startServer(apps);
  const std::string& url = server->url();
  CURL* curl = curl_easy_init();
  std::size_t received = 0;
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const std::string login = url + "/vizaz/security/rest/auth/login?locale=en_US";
  curl_easy_setopt(curl, CURLOPT_URL, login.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                   R"({"userName":"emma.employee","password":"demo-emma-2024","orgaName":"demo-school"})");
  curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  const std::string list =
      url + "/brenvold/api/v1/apps?locale=" + platform::percentEncodeQueryValue(brenvold::requestLocale()) +
      "&filter=" + brenvold::ApplicationDownloadHandler::applicationsFilterFor(nullptr);
  curl_easy_setopt(curl, CURLOPT_URL, list.c_str());
  received = 0;
  const auto start = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return {code == CURLE_OK && status == 200 ? seconds : -1, received};
}

/// Every timed run, per arm and catalogue size, for the table at the end.
std::map<std::string, std::map<std::int64_t, std::vector<Run>>>& results() {
  static std::map<std::string, std::map<std::int64_t, std::vector<Run>>> all;
  return all;
}

/// Runs `program` with `script` at the benchmark's catalogue size, one warm-up run outside the
/// timed region; the runs go to the table under `arm`.
void programRuns(benchmark::State& state, const char* arm, const std::string& program, const char* script) {
  const std::int64_t apps = state.range(0);
  if (!runProgram(program, apps, script, true).ok) {
    state.SkipWithError("the program's script failed");
    return;
  }
  for (auto _ : state) {
    const Run run = runProgram(program, apps, script);
    if (!run.ok) {
      state.SkipWithError("the program's script failed");
      return;
    }
    state.SetIterationTime(run.wallSeconds);
    state.counters["cpu_ms"] = run.cpuSeconds * 1e3;
    state.counters["peak_rss_MB"] = run.peakRssMb;
    results()[arm][apps].push_back(run);
  }
}

void BM_ProgramLogin(benchmark::State& state) { programRuns(state, "login", bench::kProgram, kLoginScript); }

void BM_BaselineProgramLogin(benchmark::State& state) {
  programRuns(state, "baseline login", baselineProgram(), kLoginScript);
}

void BM_ProgramStart(benchmark::State& state) { programRuns(state, "start", bench::kProgram, kStartScript); }

void BM_BaselineProgramStart(benchmark::State& state) {
  programRuns(state, "baseline start", baselineProgram(), kStartScript);
}

void BM_ServerAppListAnswer(benchmark::State& state) {
  const std::int64_t apps = state.range(0);
  if (serverAnswer(apps).first < 0) {
    state.SkipWithError("the app list request failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto [seconds, received] = serverAnswer(apps);
    if (seconds < 0) {
      state.SkipWithError("the app list request failed");
      return;
    }
    bytes = received;
    state.SetIterationTime(seconds);
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}

double minimum(std::vector<double> values) { return *std::min_element(values.begin(), values.end()); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> field(const std::vector<Run>& runs, double Run::*member, double scale) {
  std::vector<double> out;
  out.reserve(runs.size());
  for (const auto& run : runs) out.push_back(run.*member * scale);
  return out;
}

void printLoad(const char* when) {
  std::ifstream in("/proc/loadavg");
  std::string load;
  std::getline(in, load);
  std::printf("Load average %s: %s\n", when, load.c_str());
}

/// The median CPU of `arm` at `apps`, or 0 when it did not run.
double medianCpu(const std::string& arm, std::int64_t apps) {
  const auto found = results().find(arm);
  if (found == results().end()) return 0;
  const auto runs = found->second.find(apps);
  return runs == found->second.end() || runs->second.empty() ? 0 : median(field(runs->second, &Run::cpuSeconds, 1e3));
}

void printTable() {
  std::printf("\n%-24s %6s %9s %9s %9s %9s %9s %9s %9s %13s\n", "arm", "apps", "cpu_min", "cpu_med", "wall_min",
              "wall_med", "rss_min", "rss_med", "cpu_x_29", "ms_per_1000");
  for (const auto& [arm, sizes] : results()) {
    const double referenceCpu = medianCpu(arm, kDemoApps);
    // The login arms' own part: the login minus the same program's start at the same size.
    const bool login = arm.size() >= 5 && arm.compare(arm.size() - 5, 5, "login") == 0;
    const std::string startArm = login ? arm.substr(0, arm.size() - 5) + "start" : "";
    const auto loginPart = [&](std::int64_t apps) { return medianCpu(arm, apps) - medianCpu(startArm, apps); };
    for (const auto& [apps, runs] : sizes) {
      if (runs.empty()) continue;
      const auto cpu = field(runs, &Run::cpuSeconds, 1e3);
      const auto wall = field(runs, &Run::wallSeconds, 1e3);
      const auto rss = field(runs, &Run::peakRssMb, 1);
      const double ratio = referenceCpu > 0 ? median(cpu) / referenceCpu : 0;
      const bool perThousandKnown = login && apps > kDemoApps && medianCpu(startArm, apps) > 0 &&
                                    medianCpu(startArm, kDemoApps) > 0 && referenceCpu > 0;
      const double perThousand =
          perThousandKnown ? (loginPart(apps) - loginPart(kDemoApps)) * 1000.0 / double(apps - kDemoApps) : 0;
      std::printf("%-24s %6lld %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.2f %13.3f\n", arm.c_str(),
                  static_cast<long long>(apps), minimum(cpu), median(cpu), minimum(wall), median(wall), minimum(rss),
                  median(rss), ratio, perThousand);
    }
  }
  std::printf(
      "(ms and MB; cpu_x_29: median CPU against the same arm's 29-app median; ms_per_1000, login arms: the "
      "login's median CPU minus its program's start at the same size, above that at 29 apps, per 1,000 "
      "further apps)\n");
}

void configure(benchmark::internal::Benchmark* b) {
  b->Arg(kDemoApps)
      ->Arg(1000)
      ->Arg(10000)
      ->Arg(50000)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(7)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return minimum(v); });
}
BENCHMARK(BM_ProgramLogin)->Apply(configure);
BENCHMARK(BM_ProgramStart)->Apply(configure);
BENCHMARK(BM_ServerAppListAnswer)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  if (!baselineProgram().empty()) {
    benchmark::RegisterBenchmark("BM_BaselineProgramLogin", BM_BaselineProgramLogin)->Apply(configure);
    benchmark::RegisterBenchmark("BM_BaselineProgramStart", BM_BaselineProgramStart)->Apply(configure);
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  printLoad("before");
  const int status = runInterleaved(argc, argv);
  printLoad("after");
  printTable();
  curl_global_cleanup();
  return status;
}
