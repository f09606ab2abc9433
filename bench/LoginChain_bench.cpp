// SPDX-License-Identifier: Apache-2.0
// The whole password login of the session coordinator against the demo server answering each
// request 20 ms late: the login request, the chain after it and the loads that follow the login
// delegate's answer, until no load is left. Beside each, its critical path: the chain's dependent
// round trips (each step waits for the answer before it), sent one after the other on the same
// client stack (the sum of their round trips). Two logins:
//  - on a device that is not enrolled: login, settings, user, enrolment lookup (it finds no device:
//    the demo's one was enrolled at the start), review workflow, app list;
//  - on the enrolled device: login, settings, user, review workflow, app list, and the reload of the
//    device's record that follows the app list.
// The push-device registration and the device update run beside the chain and nothing waits for
// them: they are not on the path.
//
// The program's own stores and settings: its user defaults in files (saved at the end of a run loop
// pass), its keychain (the Secret Service: run under scripts/with-services.sh --keyring-only), the
// login started from a run loop task as the input driver starts it. The arms run interleaved in one
// process (--benchmark_enable_random_interleaving=true --benchmark_repetitions=N); wall time per
// login is reported with min and median; "process_cpu_s" is the whole process's CPU per iteration
// and "peak_rss_MB" its peak resident size so far. The enrolling login and the first warm-up login
// of each kind print their requests with the time each reached the server.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/olderclient/URLConnection.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/session/AppBrenvoldApiDependencies.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/DataManager.h"
#include "app/session/ModernDataManager.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "tools/demo-server/DemoServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLatency = std::chrono::milliseconds(20);

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Answer : brenvold::LoginHandlerDelegate {
  int answers = 0;
  bool succeeded = false;
  void loginSucceded() override {
    ++answers;
    succeeded = true;
  }
  void loginFailedWithResponse(std::shared_ptr<brenvold::URLConnection>) override { ++answers; }
};

/// One request on the older client stack, waited for on the main loop.
struct RoundTrip : brenvold::URLConnectionDelegate {
  bool done = false;
  void connectionDidFinishLoading(brenvold::URLConnection&) override { done = true; }
  void didFailWithError(brenvold::URLConnection&, const platform::NetworkError&) override { done = true; }
};

/// The demo server, the application's stores and the session objects, made once.
struct Setup {
  Setup() {
    platform::Log::setSink([](const platform::LogRecord&) {});
    platform::security::KeychainItem probe;
    if (platform::security::Keychain::shared()->copyMatching({"login-chain-bench", std::nullopt, std::nullopt}, probe).status ==
        platform::security::kKeychainNotAvailable) {
      throw std::runtime_error("no keychain: run under scripts/with-services.sh --keyring-only");
    }
    dataHome = std::filesystem::temp_directory_path() / ("login-chain-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataHome);
    platform::UserDefaults::setRoot(dataHome / "defaults");
    settings = std::make_shared<brenvold::AppSettings>(platform::UserDefaults::standard(), platform::Bundle::main());
    brenvold::AppSettings::setInstanceForTesting(settings);
    demo::DemoServerOptions options;
    options.latency = kLatency;
    options.requestObserver = [this](const std::string& request) {
      std::lock_guard lock(traceMutex);
      if (tracing) trace.emplace_back(Clock::now(), request);
    };
    std::string error;
    server = std::make_unique<demo::DemoServer>(options, demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error));
    if (!server->start()) throw std::runtime_error("demo server: " + server->startError());
    manager = std::make_shared<brenvold::DataManager>();
    brenvold::DataManager::setInstanceForTesting(manager);
    manager->install();
    brenvold::AppBrenvoldApiDependencies::setup();
  }

  /// Forgets the device: the lookup of the next login finds none to enrol.
  void forgetDevice() {
    settings->setManagedDeviceKey(std::nullopt);
    settings->setManagedDeviceUuid(std::nullopt);
    settings->setManagedServerUrl(std::nullopt);
  }

  /// Stores the device's credentials as its enrolment did (nothing when they are stored).
  void enrolDevice() {
    if (settings->managedDeviceKey() == deviceKey) return;
    settings->setManagedDeviceKey(deviceKey);
    settings->setManagedDeviceUuid(deviceUuid);
    settings->setManagedServerUrl(server->baseUrl());
  }

  void drain() {
    platform::RunLoop::main().runUntil([] { return false; }, platform::Seconds(0.2));
  }

  ~Setup() { std::filesystem::remove_all(dataHome); }

  std::filesystem::path dataHome;
  std::mutex traceMutex;
  bool tracing = false;
  std::vector<std::pair<Clock::time_point, std::string>> trace;
  std::shared_ptr<brenvold::AppSettings> settings;
  std::unique_ptr<demo::DemoServer> server;
  std::shared_ptr<brenvold::DataManager> manager;
  /// The credentials the first login's enrolment stored.
  std::optional<std::string> deviceKey;
  std::optional<std::string> deviceUuid;
};

double tracedLogin(Setup& s, const char* what, bool keepDevice);

Setup& setup() {
  static Setup instance;
  static const bool enrolled = [] {
    // The demo's unbound device is taken by the first login, before any arm's lookup can take it.
    if (tracedLogin(instance, "the login that enrols the device", true) < 0) return false;
    instance.deviceKey = instance.settings->managedDeviceKey();
    instance.deviceUuid = instance.settings->managedDeviceUuid();
    return instance.deviceKey && instance.deviceUuid;
  }();
  if (!enrolled) throw std::runtime_error("the first login enrolled no device");
  return instance;
}

/// Wall seconds of one password login: the chain and the loads that follow it, until none is left.
/// Then the logout, and without `keepDevice` the device is forgotten.
double timedLogin(Setup& s, bool keepDevice) {
  auto answer = std::make_shared<Answer>();
  const auto& transport = platform::HttpTransport::shared();
  bool started = false;
  const auto start = Clock::now();
  platform::RunLoop::main().post(
      [&] { started = s.manager->loginWithUser("emma.employee", "demo-emma-2024", s.server->baseUrl(), answer); });
  // Checked after the loop ran all that was due: a completion that starts the next load has run.
  const bool ended = platform::RunLoop::main().runUntil(
      [&] { return started && answer->answers > 0 && transport.activeLoadCount() == 0; }, platform::Seconds(30));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ended || !answer->succeeded) return -1;
  s.manager->logout();
  if (!keepDevice) s.forgetDevice();
  s.drain();  // the logout's own requests end outside the timed region
  return seconds;
}

double notEnrolledLogin(Setup& s) { return timedLogin(s, false); }
double enrolledLogin(Setup& s) { return timedLogin(s, true); }

/// A login with the time each request reached the server.
double tracedLogin(Setup& s, const char* what, bool keepDevice) {
  {
    std::lock_guard lock(s.traceMutex);
    s.trace.clear();
    s.tracing = true;
  }
  const auto start = Clock::now();
  const double seconds = timedLogin(s, keepDevice);
  std::lock_guard lock(s.traceMutex);
  s.tracing = false;
  std::printf("%s: %.1f ms\n", what, seconds * 1e3);
  for (const auto& [at, request] : s.trace) {
    std::printf("  %7.1f ms  %s\n", std::chrono::duration<double, std::milli>(at - start).count(), request.c_str());
  }
  std::fflush(stdout);
  return seconds;
}

/// The warm-up logins (the first of each kind prints what it loads): the device forgotten, or
/// enrolled, for the iterations that follow.
double notEnrolledWarmUp(Setup& s) {
  static bool printed = false;
  s.forgetDevice();
  if (std::exchange(printed, true)) return notEnrolledLogin(s);
  return tracedLogin(s, "a login on a device that is not enrolled", false);
}

double enrolledWarmUp(Setup& s) {
  static bool printed = false;
  s.enrolDevice();
  if (std::exchange(printed, true)) return enrolledLogin(s);
  return tracedLogin(s, "a login on the enrolled device", true);
}

using Requests = std::vector<std::pair<std::string, std::string>>;

/// The requests of the login's chain up to the app list; on an enrolled device, no lookup.
Requests chainUpToAppList(bool enrolled) {
  Requests requests = {{"POST", "/vizaz/security/rest/auth/login?locale=en_US"},
                       {"GET", "/brenvold/api/v1/settings?locale=en"},
                       {"GET", "/vizaz/system/security/currentAuthorization"}};
  if (!enrolled) requests.emplace_back("GET", "/brenvold/api/v1/devices/unbounded?platform=IOS");
  requests.emplace_back("GET", "/brenvold/api/v1/workflows");
  requests.emplace_back("GET", "/brenvold/api/v1/apps?locale=" + platform::percentEncodeQueryValue(brenvold::requestLocale()) +
                                   "&filter=" + brenvold::ApplicationDownloadHandler::applicationsFilter());
  return requests;
}

/// Wall seconds of `requests` sent one after the other, each after the last answer.
double timedRoundTrips(Setup& s, const Requests& requests) {
  const std::string base = s.server->baseUrl();
  const nlohmann::json login = {{"userName", "emma.employee"}, {"password", "demo-emma-2024"}, {"orgaName", "demo-school"}};
  double total = 0;
  for (const auto& [method, path] : requests) {
    platform::URLRequest request(*platform::URL::fromString(base + path),
                                 platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData, platform::Seconds(30));
    brenvold::URLRequestUserAgent::setAcceptJson(request);
    if (method == "POST") brenvold::URLRequestUserAgent::setJsonBody(request, login, "POST");
    auto trip = std::make_shared<RoundTrip>();
    const auto start = Clock::now();
    auto connection = brenvold::URLConnection::create(std::move(request), trip);
    platform::RunLoop::main().runUntil([&] { return trip->done; }, platform::Seconds(30));
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  platform::HTTPCookieStorage::shared().deleteAllCookies();
  return total;
}

template <typename Round>
void measure(benchmark::State& state, Round round, Round warmUp) {
  auto& s = setup();
  if (warmUp(s) < 0) {  // warm-up outside the timed region
    state.SkipWithError("login failed");
    return;
  }
  const double cpu = processCpuSeconds();
  for (auto _ : state) {
    const double seconds = round(s);
    if (seconds < 0) {
      state.SkipWithError("login failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["process_cpu_s"] =
      benchmark::Counter(processCpuSeconds() - cpu, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_MB"] = peakRssMb();
}

// The device as for the login the arm stands beside (the requests carry its headers as the login's do).
double notEnrolledCriticalPath(Setup& s) {
  s.forgetDevice();
  return timedRoundTrips(s, chainUpToAppList(false));
}
double enrolledCriticalPath(Setup& s) {
  s.enrolDevice();
  Requests requests = chainUpToAppList(true);
  requests.emplace_back("GET", "/brenvold/api/v1/devices/" + *s.deviceUuid);
  return timedRoundTrips(s, requests);
}

void BM_PasswordLoginChain(benchmark::State& state) { measure(state, notEnrolledLogin, notEnrolledWarmUp); }
void BM_SumOfChainRoundTrips(benchmark::State& state) {
  measure(state, notEnrolledCriticalPath, notEnrolledCriticalPath);
}
void BM_EnrolledPasswordLoginChain(benchmark::State& state) { measure(state, enrolledLogin, enrolledWarmUp); }
void BM_SumOfEnrolledChainRoundTrips(benchmark::State& state) {
  measure(state, enrolledCriticalPath, enrolledCriticalPath);
}

const auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };

BENCHMARK(BM_PasswordLoginChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_SumOfChainRoundTrips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_EnrolledPasswordLoginChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_SumOfEnrolledChainRoundTrips)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)
    ->ComputeStatistics("min", minimum);

}  // namespace

BENCHMARK_MAIN();
