// SPDX-License-Identifier: Apache-2.0
// Reading long answers of the older client as its models read them: straight from the text through
// records (as the handlers do), against the older road (the text parsed into a whole tree first,
// app/support/tests/OlderTreeParse.h). The answers are lists of empty objects that the models
// drop: the server settings take the first element of "results", the user model the roles with a
// uuid. Time is the process's CPU time; "peak_rss_MB" the process's peak resident size so far (run
// one benchmark alone with --benchmark_filter for its own peak).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UserModel.h"
#include "app/support/tests/OlderTreeParse.h"

namespace {

/// `{"<member>":[{},{},…]}` of about `megabytes` MB.
std::string emptyObjects(const char* member, std::size_t megabytes) {
  std::string text = std::string("{\"") + member + "\":[";
  const std::size_t count = megabytes * 1'000'000 / 3;
  text.reserve(count * 3 + 32);
  for (std::size_t at = 0; at < count; ++at) text += at ? ",{}" : "{}";
  return text + "]}";
}

const std::string kSettings = emptyObjects("results", 60);
const std::string kRoles = emptyObjects("roles", 60);

void reportPeak(benchmark::State& state, const std::string& answer) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["answer_MB"] = static_cast<double>(answer.size()) / 1e6;
}

void BM_SettingsFromText(benchmark::State& state) {
  for (auto _ : state) {
    auto settings = brenvold::ServerSettingsModel::ofAnswer(kSettings);
    if (!settings || !settings->useCategories()) state.SkipWithError("unexpected settings");
    benchmark::DoNotOptimize(settings);
  }
  reportPeak(state, kSettings);
}

void BM_SettingsOlderRoad(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = brenvold::olderroad::olderTreeOf(kSettings);
    if (!tree) state.SkipWithError("no tree");
    benchmark::DoNotOptimize(tree);
  }
  reportPeak(state, kSettings);
}

void BM_RolesFromText(benchmark::State& state) {
  for (auto _ : state) {
    auto roles = brenvold::UserRoles::ofAnswer(kRoles);
    if (!roles || !roles->named.empty()) state.SkipWithError("unexpected roles");
    benchmark::DoNotOptimize(roles);
  }
  reportPeak(state, kRoles);
}

void BM_RolesOlderRoad(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = brenvold::olderroad::olderTreeOf(kRoles);
    if (!tree) state.SkipWithError("no tree");
    benchmark::DoNotOptimize(tree);
  }
  reportPeak(state, kRoles);
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Iterations(1)
      ->Repetitions(3)
      ->ComputeStatistics("min", minimum);
}
BENCHMARK(BM_SettingsFromText)->Apply(configure);
BENCHMARK(BM_SettingsOlderRoad)->Apply(configure);
BENCHMARK(BM_RolesFromText)->Apply(configure);
BENCHMARK(BM_RolesOlderRoad)->Apply(configure);

}  // namespace

BENCHMARK_MAIN();
