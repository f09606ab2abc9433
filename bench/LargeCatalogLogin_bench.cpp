// SPDX-License-Identifier: Apache-2.0
// The program's password login against the demo server holding a large
// catalogue (1,000, 10,000 and 50,000 generated apps): the program `brenvold`
// runs as its own process, as a user starts it, with a script that logs in (the
// app list is loaded before the script ends) and quits. Each run is a fresh
// process with a fresh data home; its wall time, its CPU (user + system, all
// threads) and its peak resident size are the child's own, read with wait4.
//
// Beside it, interleaved in one run
// (--benchmark_enable_random_interleaving=true, repetitions):
//  - the same program started with a script that stops before the login: what
//  the program costs
//    without the catalogue;
//  - the server alone answering the app list (the request the program sends,
//  after a login done
//    outside the timed region, read to the end with libcurl): the part of the
//    wall that is the server's.
//  - when the environment variable BRENVOLD_BASELINE_PROGRAM names another
//    `brenvold` binary (an older build), the same login with that binary: the
//    before arm of a change, against the same server with the same script.
// One demo server process per catalogue size is started before the benchmarks
// and serves them all; every benchmark makes one warm-up run outside the timed
// region. Min and median are reported.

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
#include <vector>

#include "app/session/ApplicationDownloadHandler.h"
#include "bench/InterleavedRun.h"
#include "bench/ProgramProcess.h"
#include "platform/foundation/PercentEncoding.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The phone is not enrolled and the organisation offers no single sign-on: the
// password login.
constexpr const char *kLoginScript =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "type Password demo-emma-2024\\n\n"
    "menu\n"
    "expect Label \"EMMA EMPLOYEE\"\n";
constexpr const char *kNoLoginScript =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "expect placeholder=\"Password\"\n";

using Run = bench::Usage;

/// A demo server process with `apps` generated apps, stopped with the benchmark.
bench::DemoServerProcess &server(std::size_t apps) {
  static std::map<std::size_t, std::unique_ptr<bench::DemoServerProcess>> servers;
  auto &slot = servers[apps];
  if (!slot)
    slot = std::make_unique<bench::DemoServerProcess>(std::vector<std::string>{
        "--generate-apps", std::to_string(apps), "--fault",
        "status=404@GET /brenvold/api/v1/settings/customLoginSettings",
        "--fault", "status=404@GET /brenvold/api/v1/devices/unbounded"});
  return *slot;
}

/// The binary of the before arm, or empty.
std::string baselineProgram() {
  const char *path = std::getenv("BRENVOLD_BASELINE_PROGRAM");
  return path ? path : "";
}

/// One run of `program` with `script`, in a fresh data home.
Run runProgram(const std::string &program, const std::string &url,
               const char *script, bool keepOutput = false) {
  const fs::path home = fs::temp_directory_path() /
                        ("large-catalog-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "data");
  { std::ofstream(home / "script.txt") << script; }
  const fs::path output = home / "output.txt";
  const int out = open((keepOutput ? output.c_str() : "/dev/null"),
                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  const pid_t pid = bench::spawn(
      {program, "--server", url, "--data-home", (home / "data").string(),
       "--script", (home / "script.txt").string()},
      -1, out, {"BRENVOLD_KEYCHAIN=memory"});
  close(out);
  if (pid < 0)
    return Run{};
  const Run run = bench::waitForChild(pid, start);
  if (keepOutput && !run.ok) {
    std::ifstream in(output);
    std::fprintf(stderr, "%s\n",
                 std::string(std::istreambuf_iterator<char>(in), {}).c_str());
  }
  if (run.ok || !keepOutput)
    fs::remove_all(home);
  return run;
}

std::size_t discard(char *, std::size_t size, std::size_t count,
                    void *received) {
  *static_cast<std::size_t *>(received) += size * count;
  return size * count;
}

/// The app list as the program asks for it, after a login outside the timed
/// region; wall seconds of the request and the size of the answer.
std::pair<double, std::size_t> serverAnswer(const std::string &url) {
  CURL *curl = curl_easy_init();
  std::size_t received = 0;
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_slist *headers =
      curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const std::string login =
      url + "/vizaz/security/rest/auth/login?locale=en_US";
  curl_easy_setopt(curl, CURLOPT_URL, login.c_str());
  curl_easy_setopt(
      curl, CURLOPT_POSTFIELDS,
      R"({"userName":"emma.employee","password":"demo-emma-2024","orgaName":"demo-school"})");
  curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  const std::string apps =
      url + "/brenvold/api/v1/apps?locale=" +
      platform::percentEncodeQueryValue(brenvold::requestLocale()) +
      "&filter=" + brenvold::ApplicationDownloadHandler::applicationsFilter();
  curl_easy_setopt(curl, CURLOPT_URL, apps.c_str());
  received = 0;
  const auto start = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return {code == CURLE_OK && status == 200 ? seconds : -1, received};
}

void report(benchmark::State &state, const Run &run) {
  state.SetIterationTime(run.wallSeconds);
  state.counters["cpu_ms"] = run.cpuSeconds * 1e3;
  state.counters["peak_rss_MB"] = run.peakRssMb;
}

/// Runs `program` with `script` against the server of the benchmark's catalogue
/// size, one warm-up run outside the timed region.
void programRuns(benchmark::State &state, const std::string &program,
                 const char *script) {
  const auto &url = server(static_cast<std::size_t>(state.range(0))).url();
  if (!runProgram(program, url, script, true).ok) {
    state.SkipWithError("the program's script failed");
    return;
  }
  for (auto _ : state) {
    const Run run = runProgram(program, url, script);
    if (!run.ok) {
      state.SkipWithError("the program's script failed");
      return;
    }
    report(state, run);
  }
}

void BM_ProgramLogin(benchmark::State &state) {
  programRuns(state, bench::kProgram, kLoginScript);
}

void BM_BaselineProgramLogin(benchmark::State &state) {
  programRuns(state, baselineProgram(), kLoginScript);
}

void BM_ProgramWithoutLogin(benchmark::State &state) {
  programRuns(state, bench::kProgram, kNoLoginScript);
}

void BM_ServerAppListAnswer(benchmark::State &state) {
  const auto &url = server(static_cast<std::size_t>(state.range(0))).url();
  if (serverAnswer(url).first < 0) {
    state.SkipWithError("the app list request failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto [seconds, received] = serverAnswer(url);
    if (seconds < 0) {
      state.SkipWithError("the app list request failed");
      return;
    }
    bytes = received;
    state.SetIterationTime(seconds);
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}

const auto minimum = [](const std::vector<double> &v) {
  return *std::min_element(v.begin(), v.end());
};

void configure(benchmark::internal::Benchmark *b) {
  b->Arg(1000)
      ->Arg(10000)
      ->Arg(50000)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(7)
      ->ComputeStatistics("min", minimum);
}
BENCHMARK(BM_ProgramLogin)->Apply(configure);
BENCHMARK(BM_ProgramWithoutLogin)->Apply(configure);
BENCHMARK(BM_ServerAppListAnswer)->Apply(configure);

} // namespace

int main(int argc, char **argv) {
  if (!baselineProgram().empty())
    benchmark::RegisterBenchmark("BM_BaselineProgramLogin",
                                 BM_BaselineProgramLogin)
        ->Apply(configure);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int status = runInterleaved(argc, argv);
  curl_global_cleanup();
  return status;
}
