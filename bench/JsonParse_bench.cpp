// SPDX-License-Identifier: Apache-2.0
// The platform's parse of an answer into its ordered tree (platform::parseJson): the fast road
// (simdjson's parse, the tree built from it) and the library's parser with the same tree builder
// (parseJsonTree: the road of what the fast parse refuses), against
// the old road (nlohmann's parse into the ordered tree, which looks through an object's members
// for each key it sets) and against nlohmann's parse into its unordered tree. Answers: an object
// of 10,000, 100,000 and 1,000,000 keys ({"k0":0,…}, 11 bytes a key), and an object of five strings
// of 10 MB. The old road runs only up to 100,000 keys (a million take hours).
//
// All run interleaved in one process (bench/InterleavedRun.h), each with one untimed warm-up parse,
// repeated; min and median are reported, time is the whole process's CPU time. Each parse runs on a
// new thread, whose parse state is new (a thread keeps the buffers of its parses between large
// texts from its second on), as a program's first parse of such an answer. Memory, once per arm:
// the growth of the peak resident set over one parse ("peak_MB"), in a child process whose
// allocator first gave back its free pages, also as a multiple of the answer's size ("peak_x"). The
// answer's own bytes are held before and are not in it.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/InterleavedRun.h"
#include "platform/foundation/JsonCoding.h"

namespace {

std::string objectOfKeys(std::size_t count) {
  std::string text = "{";
  for (std::size_t at = 0; at < count; ++at) {
    if (at > 0) text += ',';
    text.append("\"k").append(std::to_string(at)).append("\":").append(std::to_string(at));
  }
  return text + "}";
}

std::string objectOfStrings(std::size_t count, std::size_t size) {
  std::string text = "{";
  for (std::size_t at = 0; at < count; ++at) {
    if (at > 0) text += ',';
    text.append("\"s").append(std::to_string(at)).append("\":\"").append(size, 'x').append("\"");
  }
  return text + "}";
}

// The answers, made once before anything runs (0: the strings).
const std::string& answer(std::int64_t keys) {
  static std::map<std::int64_t, std::string> answers;
  auto [it, made] = answers.try_emplace(keys);
  if (made) it->second = keys == 0 ? objectOfStrings(5, 10'000'000) : objectOfKeys(static_cast<std::size_t>(keys));
  return it->second;
}

std::size_t statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string(field).size()));
  }
  return 0;
}

void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// The growth of the peak resident set over one parse, in a child process whose parse state is new
// (this process's main thread never parses) and whose allocator first gives back its free pages.
std::size_t peakGrowthKiB(const std::string& text, bool (*parse)(const std::string&)) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    resetPeak();
    const std::size_t before = statusKiB("VmRSS:");
    const bool ok = parse(text);
    const std::size_t growth = ok ? statusKiB("VmHWM:") - before : 0;
    _exit(write(fds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  close(fds[1]);
  std::size_t growth = 0;
  if (pid < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = 0;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return growth;
}

// Runs `parse` over `text`: one warm-up and one measure of memory (in the first repetition only),
// then the timed parses.
void run(benchmark::State& state, const std::string& text, bool (*parse)(const std::string&)) {
  static std::map<std::pair<const std::string*, bool (*)(const std::string&)>, std::size_t> peaks;
  auto [known, first] = peaks.try_emplace({&text, parse}, 0);
  if (first) {
    bool parsed = false;
    std::thread([&] { parsed = parse(text); }).join();
    if (!parsed) state.SkipWithError("the answer did not parse");
    known->second = peakGrowthKiB(text, parse);
  }
  for (auto _ : state) {
    // On a new thread, whose parse state is new: a program's first parse of such an answer.
    bool parsed = false;
    std::thread([&] { parsed = parse(text); }).join();
    benchmark::DoNotOptimize(parsed);
  }
  const auto peakKiB = static_cast<double>(known->second);
  state.counters["peak_MB"] = peakKiB / 1024.0;
  state.counters["peak_x"] = peakKiB * 1024.0 / static_cast<double>(text.size());
  state.counters["answer_MB"] = static_cast<double>(text.size()) / 1e6;
}

// Each parse's tree is freed inside the timing: what an answer costs includes letting it go.
bool platformParse(const std::string& text) { return platform::parseJson(text).ok(); }
bool libraryRoadParse(const std::string& text) { return platform::parseJsonTree(text).ok(); }
bool orderedParse(const std::string& text) { return platform::Json::parse(text).is_structured(); }
bool unorderedParse(const std::string& text) { return nlohmann::json::parse(text).is_structured(); }

// range(0): the answer's keys, or 0 for the five strings.
void BM_Parse(benchmark::State& state) { run(state, answer(state.range(0)), platformParse); }
void BM_ParseLibraryRoad(benchmark::State& state) { run(state, answer(state.range(0)), libraryRoadParse); }
void BM_OldOrderedParse(benchmark::State& state) { run(state, answer(state.range(0)), orderedParse); }
void BM_UnorderedParse(benchmark::State& state) { run(state, answer(state.range(0)), unorderedParse); }

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ComputeStatistics("min", minimum);
}
void keys(benchmark::internal::Benchmark* b) {
  configure(b);
  b->ArgName("keys")->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
}
void strings(benchmark::internal::Benchmark* b) {
  configure(b);
  b->ArgName("strings_of_10MB_x5")->Arg(0);
}
BENCHMARK(BM_Parse)->Apply(keys);
BENCHMARK(BM_ParseLibraryRoad)->Apply(keys);
BENCHMARK(BM_UnorderedParse)->Apply(keys);
// One parse of 100,000 keys takes seconds on the old road, a million hours.
BENCHMARK(BM_OldOrderedParse)->Apply(configure)->ArgName("keys")->Arg(10'000)->Arg(100'000)->Iterations(1);
BENCHMARK(BM_Parse)->Apply(strings);
BENCHMARK(BM_ParseLibraryRoad)->Apply(strings);
BENCHMARK(BM_UnorderedParse)->Apply(strings);
BENCHMARK(BM_OldOrderedParse)->Apply(strings);

}  // namespace

int main(int argc, char** argv) { return runInterleaved(argc, argv); }
