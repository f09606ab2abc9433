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
//  - BM_BaselineProgramLogin, when the environment variable BRENVOLD_BASELINE_PROGRAM names another
//    `brenvold` binary (an older build, or one built another way): the same login with that binary,
//    the "before" arm of a change.
// Every benchmark makes one warm-up run outside the timed region. Google Benchmark reports each
// arm's min and median; at the end a table gives, per arm and size, min and median of CPU, wall and
// peak RSS, the login's CPU against the 29-app login, and the login's cost per 1,000 apps above the
// 29-app login (flat when the cost grows linearly with the catalogue). The load average is printed
// before and after: on a busy machine the figures are higher and noisier, the ratios less so.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "platform/foundation/PercentEncoding.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold";
const std::string kServer = std::string(BRENVOLD_BINARY_DIR) + "/tools/demo-server/brenvold-demo-server";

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

struct Run {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakRssMb = 0;
  bool ok = false;
};

pid_t spawn(const std::vector<std::string>& args, int stdoutFd, const std::vector<std::string>& extraEnv = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

/// A demo server process in the "tablet" set-up with `apps` apps, stopped when destroyed.
class DemoServerProcess {
 public:
  explicit DemoServerProcess(std::int64_t apps) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{kServer, "--port", "0", "--fault",
                                  "status=404@GET /brenvold/api/v1/settings/customLoginSettings"};
    if (apps > kDemoApps) args.insert(args.end(), {"--generate-apps", std::to_string(apps)});
    pid_ = spawn(args, fds[1]);
    close(fds[1]);
    if (pid_ < 0) throw std::runtime_error("cannot start " + kServer);
    // Its first line names the address.
    output_ = fdopen(fds[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, output_)) {
      const std::string text(line);
      const std::string prefix = "Demo organisation server at ";
      if (text.rfind(prefix, 0) == 0) {
        url_ = text.substr(prefix.size());
        while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
        break;
      }
    }
    if (url_.empty()) throw std::runtime_error("the demo server did not start");
    // The rest of its output goes nowhere; the pipe stays open so that it never blocks on writing.
  }
  DemoServerProcess(const DemoServerProcess&) = delete;
  DemoServerProcess& operator=(const DemoServerProcess&) = delete;
  ~DemoServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (output_) fclose(output_);
  }
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
  FILE* output_ = nullptr;
};

/// The binary of the before arm, or empty.
std::string baselineProgram() {
  const char* path = std::getenv("BRENVOLD_BASELINE_PROGRAM");
  return path ? path : "";
}

/// One run of `program` with `script` against a fresh server of `apps` apps, in a fresh data home.
Run runProgram(const std::string& program, std::int64_t apps, const char* script, bool reportFailure = false) {
  const DemoServerProcess server(apps);
  const fs::path home = fs::temp_directory_path() / ("large-catalog-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "data");
  { std::ofstream(home / "script.txt") << script; }
  const fs::path output = home / "output.txt";
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Run run;
  const auto start = Clock::now();
  const pid_t pid = spawn({program, "--server", server.url(), "--device", "tablet", "--data-home",
                           (home / "data").string(), "--script", (home / "script.txt").string()},
                          out, {"BRENVOLD_KEYCHAIN=memory"});
  close(out);
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  const DemoServerProcess server(apps);
  const std::string& url = server.url();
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
  const std::string list = url + "/brenvold/api/v1/apps?locale=" +
                           platform::percentEncodeQueryValue(brenvold::requestLocale()) +
                           "&filter=" + brenvold::ApplicationDownloadHandler::applicationsFilter();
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

void BM_ProgramLogin(benchmark::State& state) { programRuns(state, "login", kProgram, kLoginScript); }

void BM_BaselineProgramLogin(benchmark::State& state) { programRuns(state, "baseline login", baselineProgram(), kLoginScript); }

void BM_ProgramStart(benchmark::State& state) { programRuns(state, "start", kProgram, kStartScript); }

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
  for (const auto& run : runs) out.push_back(run.*member * scale);
  return out;
}

void printLoad(const char* when) {
  std::ifstream in("/proc/loadavg");
  std::string load;
  std::getline(in, load);
  std::printf("Load average %s: %s\n", when, load.c_str());
}

void printTable() {
  std::printf("\n%-24s %6s %9s %9s %9s %9s %9s %9s %11s %13s\n", "arm", "apps", "cpu_min", "cpu_med", "wall_min",
              "wall_med", "rss_min", "rss_med", "cpu_x_29", "ms_per_1000");
  for (const auto& [arm, sizes] : results()) {
    const auto reference = sizes.find(kDemoApps);
    const double referenceCpu =
        reference == sizes.end() ? 0 : median(field(reference->second, &Run::cpuSeconds, 1e3));
    for (const auto& [apps, runs] : sizes) {
      if (runs.empty()) continue;
      const auto cpu = field(runs, &Run::cpuSeconds, 1e3);
      const auto wall = field(runs, &Run::wallSeconds, 1e3);
      const auto rss = field(runs, &Run::peakRssMb, 1);
      const double ratio = referenceCpu > 0 ? median(cpu) / referenceCpu : 0;
      const double perThousand =
          referenceCpu > 0 && apps > kDemoApps ? (median(cpu) - referenceCpu) * 1000.0 / double(apps - kDemoApps) : 0;
      std::printf("%-24s %6lld %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %11.2f %13.2f\n", arm.c_str(),
                  static_cast<long long>(apps), minimum(cpu), median(cpu), minimum(wall), median(wall), minimum(rss),
                  median(rss), ratio, perThousand);
    }
  }
  std::printf("(ms and MB; cpu_x_29: median CPU against the same arm's 29-app median; ms_per_1000: median CPU above "
              "the 29-app median per 1,000 further apps)\n");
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
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  printLoad("before");
  const int status = runInterleaved(argc, argv);
  printLoad("after");
  printTable();
  curl_global_cleanup();
  return status;
}
