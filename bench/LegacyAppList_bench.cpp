// SPDX-License-Identifier: Apache-2.0
// Filling the catalogue's list model from an older app-list answer (10,000 apps, three versions
// each, made by the demo server's generator): straight from the answer's bytes through field lists
// (as the program does), against the older road (the text parsed into a tree, every member read
// by hand; app/session/tests/OlderAppListRoad.h) and against parsing the same bytes with nlohmann
// alone. All run interleaved in one process, repeated; min and median are reported, time is the
// whole process's CPU time, and "peak_rss_MB" the process's peak resident size so far (run one
// benchmark alone with --benchmark_filter for its own peak).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/tests/OlderAppListRoad.h"
#include "bench/InterleavedRun.h"
#include "tools/demo-server/LegacyCatalogRoutes.h"

namespace {

using brenvold::AppVersionModel;

/// A session in which the user may read every version and nothing is installed.
struct ReadEverything : brenvold::CatalogUserRights, brenvold::CatalogSession {
  // These rights let review and development versions be read, while approving, rejecting and
  // assignment are refused. check() counts the development list, so a run depends on the reading
  // rights staying true.
  bool versionHasSplitPermissions() const override { return true; }
  bool appFilterShouldIncludeReviewAndDevelopment() const override { return true; }
  bool isAllowedToReadReviewVersion(const AppVersionModel&) const override { return true; }
  bool isAllowedToReadDevelopmentVersion(const AppVersionModel&) const override { return true; }
  bool isAssignedTo(const AppVersionModel&) const override { return false; }
  bool isAllowedToApprove(const AppVersionModel&) const override { return false; }
  bool isAllowedToReject(const AppVersionModel&) const override { return false; }
  bool versionHasAppDeploying() const override { return false; }

  std::shared_ptr<brenvold::NewerSession> newerSession() const override { return nullptr; }
  std::shared_ptr<brenvold::OlderClientSession> olderClient() const override { return nullptr; }
  std::optional<bool> serverSettingsUseCategories() const override { return std::nullopt; }
  // Hands out the rights half of this same object, through the pointer that session() stores after
  // construction; until then it is null.
  std::shared_ptr<const brenvold::CatalogUserRights> userRights() const override { return rights; }
  bool useCategories() const override { return true; }
  std::shared_ptr<brenvold::ReviewWorkflowModel> reviewWorkflowModel() const override { return nullptr; }
  std::shared_ptr<brenvold::ApplicationListModel> applicationList() const override { return nullptr; }
  // The return type is a reference, so the empty list has to be a member that outlives the call; a
  // temporary would dangle.
  const std::vector<std::shared_ptr<brenvold::PublicAppModel>>& requestedPublicApps() const override {
    return noPublicApps;
  }
  // A fixed value instead of the clock, so every repetition works with the same date.
  Date currentDate() const override { return Date{}; }
  bool isInstallingApp(const AppVersionModel&) const override { return false; }
  void markInstallingApp(const std::shared_ptr<AppVersionModel>&, bool) override {}
  bool installApp(const std::shared_ptr<AppVersionModel>&) override { return false; }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>&) override {}
  std::optional<std::string> localizedErrorMessageForCode(const std::string&) const override { return std::nullopt; }
  bool reloadAppsAndInstalledApps() override { return false; }
  bool webLinkAddToHomeScreenAsDefault() const override { return false; }
  std::shared_ptr<const brenvold::Configuration> brandingConfiguration() const override { return nullptr; }
  // The callback is dropped without being called, and null is returned: nothing is loaded during a
  // run.
  std::shared_ptr<brenvold::ComplianceViolationsModel> loadComplianceViolations(ComplianceCallback) override {
    return nullptr;
  }
  void resetComplianceViolations() override {}
  void deviceRefresh() override {}
  // Agrees with detectInstalledVersionForApp below, which finds no version: both say that nothing
  // is installed.
  std::int64_t detectInstallationStatus(const AppVersionModel&) const override { return kNotInstalled; }
  std::optional<brenvold::InstalledVersionDetection> detectInstalledVersionForApp(
      const AppVersionModel&) const override {
    return std::nullopt;
  }
  bool checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel&) const override { return false; }
  bool isSubscribedToAppWithUuid(const std::optional<std::string>&) const override { return false; }
  bool isVersionOfThisApp(const AppVersionModel&) const override { return false; }
  bool isDeviceEnrolled() const override { return false; }
  std::optional<std::string> managedDeviceUuid() const override { return std::nullopt; }
  std::optional<std::int64_t> publicAppActionType(const std::string&) const override { return std::nullopt; }
  void setActionType(std::int64_t, const std::string&) override {}
  bool canOpenURL(const std::string&) const override { return false; }
  bool openURL(const std::string&) override { return false; }
  void showNotificationWithMessage(const std::string&) override {}
  void showErrorAlert(const std::string&, const std::string&) override {}
  std::shared_ptr<brenvold::ApplicationActionHandler> applicationActionHandler() const override { return nullptr; }
  std::shared_ptr<brenvold::UserModel> userModel() const override { return nullptr; }
  bool requestPublicApplications(const std::optional<std::string>&) override { return false; }
  bool isApplicationListReloading() const override { return false; }

  // Shares ownership with the object that holds it, so once session() has set it the object stays
  // alive until this pointer is reset.
  std::shared_ptr<const brenvold::CatalogUserRights> rights;
  std::vector<std::shared_ptr<brenvold::PublicAppModel>> noPublicApps;
};

// Each step works on the same data: the apps are generated, then given their further versions,
// then the links are resolved, and only then is the whole written out as compact JSON text. The
// number of apps here must match the 10000 that check() expects.
std::string answerBytes() {
  demo::DemoData data;
  data["organization"] = {{"organization", {{"uuid", "0a000000-0000-4000-8000-000000000001"}}}};
  data.generateApps(10000);
  demo::addReviewAndDevelopmentVersions(data);
  data.resolveLinks("http://127.0.0.1:8080");
  return demo::legacyAppList(data, "en_US").dump();
}

// Built before the benchmarks run, so that no run pays for it.
const std::string kAnswer = answerBytes();

// Built on the first call and shared by both list benchmarks, which fetch it before their loops,
// so its construction is not timed.
std::shared_ptr<ReadEverything> session() {
  static const auto s = [] {
    auto s = std::make_shared<ReadEverything>();
    // The aliasing constructor points at the rights base while sharing the count of s, so no
    // second owner with its own count arises that would delete the object twice.
    s->rights = std::shared_ptr<const brenvold::CatalogUserRights>(s, s.get());
    return s;
  }();
  return s;
}

// Linux gives ru_maxrss in KiB, so 204,800 becomes 200 here, in units of 1,024 × 1,024 bytes,
// whereas answer_MB counts millions of bytes. The peak never falls during the process, so a
// benchmark that runs after a hungrier one shows at least that one's peak.
void reportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["answer_MB"] = static_cast<double>(kAnswer.size()) / 1e6;
}

// Needs at least one value, since the end iterator may not be dereferenced; the library passes one
// value per repetition.
double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// The tree is a local of the loop body, so freeing it is timed as well, as the lists are in the
// benchmarks below.
void BM_ParseWithNlohmannOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto json = nlohmann::json::parse(kAnswer);
    benchmark::DoNotOptimize(json);
  }
  reportPeak(state);
}

// Guards against a road that looks fast because it dropped versions. Both list benchmarks call it
// inside the timed loop, so its small cost falls on each alike.
void check(benchmark::State& state, const brenvold::ApplicationListModel& list) {
  if (list.releaseApplications().size() != 10000 || list.developmentApplications().size() != 10000) {
    state.SkipWithError("unexpected list");
  }
}

// Goes from the bytes to the filled model in one call, and destroys the model within the iteration
// unless something else holds it.
void BM_FillListModel(benchmark::State& state) {
  const auto s = session();
  for (auto _ : state) {
    auto list = brenvold::ApplicationListModel::initWithAnswer(kAnswer, s);
    check(state, *list);
    benchmark::DoNotOptimize(list);
  }
  reportPeak(state);
}

// Takes the same bytes and session as BM_FillListModel, but in two stages: the versions are read
// first, then an empty model is filled from them. Both stages are timed.
void BM_FillListModelOlderRoad(benchmark::State& state) {
  const auto s = session();
  for (auto _ : state) {
    auto list = std::make_shared<brenvold::ApplicationListModel>(s);
    // The result is dereferenced at once, so the answer must be one that the older road can read.
    list->reinitWithVersions(*brenvold::olderroad::olderRoadVersions(kAnswer, s));
    check(state, *list);
    benchmark::DoNotOptimize(list);
  }
  reportPeak(state);
}

// CPU time is summed over all threads of the process. The library chooses the iterations per
// repetition, and "min" is taken over the ten repetitions, next to the library's own aggregates.
void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(10)->ComputeStatistics("min", minimum);
}
BENCHMARK(BM_ParseWithNlohmannOnly)->Apply(configure);
BENCHMARK(BM_FillListModel)->Apply(configure);
BENCHMARK(BM_FillListModelOlderRoad)->Apply(configure);

}  // namespace

// The flags for random interleaving and for aggregates only are placed ahead of the caller's, so a
// caller's flag of the same name is read later and wins.
int main(int argc, char** argv) { return runInterleaved(argc, argv); }
