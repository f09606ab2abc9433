// SPDX-License-Identifier: Apache-2.0
// The SMB checks of a load of many shares (2,404; BRENVOLD_BENCH_SMB_SHARES sets another number),
// against a loopback port where nothing listens or, with BRENVOLD_BENCH_SMB_URL (and _USER,
// _PASSWORD), against that server, e.g. the tests' smbd of scripts/with-services.sh:
//
//   ProgramPerCheck   each check in a check program of its own, at most four at once: what a
//                     check cost when every check started its own program
//   ShareManagerLoad  the share manager's load as the program runs it: every share checked, at
//                     most four at once, each a request over the pipe of a check program that
//                     takes one check after another
//
// The shares of a load are one share, the address's, unless BRENVOLD_BENCH_SMB_DISTINCT says:
// "numbered" makes share i's name the address's share name and "-<i>" (shares that the server
// most likely does not have: each check fails after its sign-in), and a list of names separated
// by commas makes share i's name the list's (i mod its length)th, e.g. the tests' smbd's
// "brenvold,brenvold-other,brenvold-closed".
//
// One iteration is one load; both run in one process, one after the other. Counters: cpu_s, the
// whole process's CPU time with its check programs (reaped at the end of the iteration), and
// cpu_programs_s, the check programs' alone; wall_s;
// programs_most, the most check programs alive at once (sampled every millisecond, the sampler's
// CPU time left out of cpu_s); main_gap_ms,
// the longest the main loop was late for a 10 ms tick while the checks ran (ShareManagerLoad);
// checked, the shares with a check result; opened (ShareManagerLoad), those whose check opened the share.
//
//   build-bench/bench/ShareChecks_bench
//   scripts/with-services.sh sh -c 'BRENVOLD_BENCH_SMB_URL=$BRENVOLD_SMB_URL \
//     BRENVOLD_BENCH_SMB_USER=$BRENVOLD_SMB_USER BRENVOLD_BENCH_SMB_PASSWORD=$BRENVOLD_SMB_PASSWORD \
//     build-bench/bench/ShareChecks_bench'

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/files/DefaultSMBConnectionChecker.h"
#include "app/files/DefaultWebDAVConnectionChecker.h"
#include "app/files/KeychainAccessor.h"
#include "app/files/SMBCheckProcess.h"
#include "app/files/ShareManager.h"
#include "app/files/tests/CheckPrograms.h"
#include "platform/foundation/FileProviderManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"

namespace {

using brenvold::Share;
using Clock = std::chrono::steady_clock;

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::size_t shareCount() {
  const auto text = variable("BRENVOLD_BENCH_SMB_SHARES");
  return text.empty() ? 2404 : static_cast<std::size_t>(std::stoul(text));
}

/// A loopback port on which nothing listens.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  // Port 1 is as closed on loopback, where the system hands none out.
  return bound ? ntohs(address.sin_port) : 1;
}

struct Target {
  std::string url;
  std::string user;
  std::string password;
};

Target target() {
  if (auto url = variable("BRENVOLD_BENCH_SMB_URL"); !url.empty()) {
    return {url, variable("BRENVOLD_BENCH_SMB_USER"), variable("BRENVOLD_BENCH_SMB_PASSWORD")};
  }
  return {"smb://127.0.0.1:" + std::to_string(closedPort()) + "/share", "u", "pw"};
}

/// The address of share `index` of a load whose shares are all at `url`.
std::string shareUrl(const std::string& url, std::size_t index) {
  const auto distinct = variable("BRENVOLD_BENCH_SMB_DISTINCT");
  if (distinct.empty()) return url;
  if (distinct == "numbered") return url + "-" + std::to_string(index);
  const auto server = url.substr(0, url.rfind('/') + 1);
  std::vector<std::string> names;
  std::stringstream list(distinct);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return server + names[index % names.size()];
}

/// CPU seconds of this process (RUSAGE_SELF) or of its reaped children (RUSAGE_CHILDREN).
double cpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// The CPU seconds of this process and its reaped children since it was made.
class CpuSpent {
 public:
  /// Less `excluded` seconds (the sampler's).
  double self(double excluded) const { return cpuSeconds(RUSAGE_SELF) - self_ - excluded; }
  double programs() const { return cpuSeconds(RUSAGE_CHILDREN) - children_; }

 private:
  double self_ = cpuSeconds(RUSAGE_SELF);
  double children_ = cpuSeconds(RUSAGE_CHILDREN);
};

/// Counts the check programs alive at once while it lives; the CPU time it spent on that is not the
/// checks'.
class ProgramSampler {
 public:
  ProgramSampler()
      : thread_([this] {
          while (!done_) {
            most_ = std::max(most_.load(), brenvold::testing::checkProgramsOfThisProcess());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          timespec spent{};
          ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
          cpu_ = static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
        }) {}
  ~ProgramSampler() { stop(); }
  std::size_t stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return most_;
  }
  /// After `stop`.
  double cpuSeconds() const { return cpu_; }

 private:
  std::atomic<bool> done_ = false;
  std::atomic<std::size_t> most_ = 0;
  double cpu_ = 0;
  std::thread thread_;
};

class BenchSession final : public brenvold::FilesSession {
 public:
  std::optional<std::string> serverUrl() const override { return "https://mdm.bench"; }
  brenvold::UserLifetime::Token sessionToken() const override { return lifetime->token(); }
  std::optional<std::string> signedInUserName() const override { return "bench"; }
  bool isEnrolled() const override { return false; }
  bool isShared() const override { return false; }
  std::optional<std::string> savedLoginPassword(const std::string&, const std::string&) const override {
    return std::nullopt;
  }
  std::shared_ptr<brenvold::UserLifetime> lifetime = brenvold::UserLifetime::make();
};

void report(benchmark::State& state, const CpuSpent& cpu, double wall, ProgramSampler& sampler, std::size_t checked) {
  const auto programs = sampler.stop();
  state.SetIterationTime(wall);
  state.counters["cpu_s"] = cpu.self(sampler.cpuSeconds()) + cpu.programs();
  state.counters["cpu_programs_s"] = cpu.programs();
  state.counters["wall_s"] = wall;
  state.counters["programs_most"] = static_cast<double>(programs);
  state.counters["checked"] = static_cast<double>(checked);
}

void BM_ProgramPerCheck(benchmark::State& state) {
  const auto count = shareCount();
  for (auto _ : state) {
    const auto to = target();
    const CpuSpent cpu;
    const auto start = Clock::now();
    ProgramSampler sampler;
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> answered = 0;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < brenvold::ShareCheckQueue::kChecksAtOnce; ++i) {
      threads.emplace_back([&] {
        for (std::size_t index = 0; (index = next++) < count;) {
          brenvold::CheckStop stop;
          if (brenvold::SMBCheckProcess::run({shareUrl(to.url, index), to.user, to.password}, stop)) ++answered;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    const auto wall = std::chrono::duration<double>(Clock::now() - start).count();
    report(state, cpu, wall, sampler, answered);
  }
}

void BM_ShareManagerLoad(benchmark::State& state) {
  const auto count = shareCount();
  auto& loop = platform::RunLoop::main();
  for (auto _ : state) {
    const auto to = target();
    auto session = std::make_shared<BenchSession>();
    const auto credentials = brenvold::KeychainAccessor::shared();
    auto smb = std::make_shared<brenvold::DefaultSMBConnectionChecker>(credentials);
    platform::FileProviderManager fileProvider;
    auto manager = std::make_shared<brenvold::ShareManager>(
        nullptr, smb, std::make_shared<brenvold::DefaultWebDAVConnectionChecker>(credentials),
        brenvold::ShareManager::Environment{.session = session,
                                            .credentials = credentials,
                                            .fileProvider = &fileProvider,
                                            .appGroupDefaultsSupplier = [] { return nullptr; }});
    brenvold::ShareManager::ShareList shares;
    for (std::size_t i = 0; i < count; ++i) {
      shares.push_back(std::make_shared<Share>(brenvoldkit::ShareProtocol::smb, shareUrl(to.url, i), to.user));
      shares.back()->setNewPassword(to.password);
    }
    // The main loop's lateness for a tick every 10 ms while the checks run.
    constexpr auto kTick = std::chrono::milliseconds(10);
    double longestGap = 0;
    auto due = Clock::now() + kTick;
    const auto timer = loop.scheduleTimer(platform::Seconds(0.01), true, [&] {
      const auto now = Clock::now();
      longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - due).count());
      due = now + kTick;
    });

    const CpuSpent cpu;
    const auto start = Clock::now();
    ProgramSampler sampler;
    manager->load(std::move(shares));
    loop.runUntil([&] { return manager->unfinishedChecks() == 0; }, platform::Seconds(3600));
    const auto wall = std::chrono::duration<double>(Clock::now() - start).count();
    timer->invalidate();
    // The programs end and are reaped, so that their CPU time counts.
    smb->rest();
    std::size_t checked = 0;
    std::size_t opened = 0;
    for (const auto& share : manager->shares()) {
      checked += share->connectionCheckResult() ? 1 : 0;
      opened += share->reachable() ? 1 : 0;
    }
    report(state, cpu, wall, sampler, checked);
    state.counters["opened"] = static_cast<double>(opened);
    state.counters["main_gap_ms"] = longestGap;
    session->lifetime->end();
    loop.runUntilIdle();
  }
}

BENCHMARK(BM_ProgramPerCheck)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ShareManagerLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  platform::RunLoop::setUpMain(platform::Clock::system());
  platform::security::Keychain::setShared(std::make_shared<platform::security::InMemoryKeychain>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
