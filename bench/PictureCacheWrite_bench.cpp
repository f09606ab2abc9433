// SPDX-License-Identifier: Apache-2.0
// A write into the picture cache (CacheHandler::cacheDataWithHash) when its folder is full: of 1,000
// and of 8,000 entries, each of the size limit's share, so that every write of a new entry of that
// size makes the oldest go and the number of entries stays. The entries are files in the system's
// temporary folder, made and taken in again at the start of each repetition. All run interleaved in
// one process (bench/InterleavedRun.h), repeated; min and median are reported, time is the whole
// process's CPU time (the file system's work on its behalf included) for one write.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/support/CacheHandler.h"
#include "bench/InterleavedRun.h"

namespace {

namespace fs = std::filesystem;
using brenvold::CacheHandler;

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// range(0): the entries of the full folder.
void BM_WriteIntoAFullCache(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  const std::size_t entryBytes = CacheHandler::kSizeLimitBytes / entries;
  const auto folder = fs::temp_directory_path() / ("picture-cache-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string bytes(entryBytes, 'x');
  for (std::size_t at = 0; at < entries; ++at) {
    std::ofstream(folder / ("entry-" + std::to_string(at)), std::ios::binary) << bytes;
  }
  std::size_t written = 0;
  {
    CacheHandler cache(folder, folder.parent_path());
    if (cache.sizeInBytes() != entries * entryBytes) state.SkipWithError("the folder was not taken in whole");
    const platform::Data data(entryBytes, 7);
    for (auto _ : state) cache.cacheDataWithHash(data, "new-" + std::to_string(written++));
    if (cache.sizeInBytes() > CacheHandler::kSizeLimitBytes) state.SkipWithError("the folder passed its limit");
  }
  const auto left = static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  if (left != entries) state.SkipWithError("the number of entries changed");
  fs::remove_all(folder);
  state.counters["entry_bytes"] = static_cast<double>(entryBytes);
}

BENCHMARK(BM_WriteIntoAFullCache)
    ->Arg(1000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(10)
    ->ComputeStatistics("min", minimum);

}  // namespace

int main(int argc, char** argv) { return runInterleaved(argc, argv); }
