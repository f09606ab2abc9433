// SPDX-License-Identifier: Apache-2.0
#pragma once

// Runs the registered benchmarks with their repetitions in random order (so that each arm meets
// the same machine) and only their aggregates reported; the command line's own flags still apply.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

inline int runInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
