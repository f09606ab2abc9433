// SPDX-License-Identifier: Apache-2.0
// Decoding an app-list answer (apps with three versions each) from its bytes into records, against
// parsing the same bytes alone (into a tree, or into simdjson's tape), against reading the records
// from the ordered tree, and against copying finished records (what making them costs by itself).
// The answer lies in its buffer as a session delivers a body, with room behind it for simdjson's
// arm to read past its end; neither simdjson nor the kit's decoders copy it.
//
// The variants are compared within one run: each round runs every variant, in an order that
// rotates from round to round, so that a change in the machine's load falls on all of them alike.
// The heap is the program's: glibc's allocator as every user's run has it, nothing tuned; a decode
// pays for the heap it grows. Each variant runs twice before the rounds (outside the timing); then in
// each round it decodes twice: "first" right after the allocator returned its free pages to the
// system (untimed), as a first load in the program, and "later" at once after that, in the heap the first left, as a
// reload. Per variant and kind: the minimum and median of wall time and of the whole process's CPU time (all threads).
//
// A variant's result (the records, the tree) is freed after its clock stops: the figures are those
// of decoding alone, and freeing the records is the same for every road that makes them.
//
// The kit's decoders read the text where it lies and keep nothing between texts; the
// "simdjson_dom" arm keeps one parser for all its parses.
//
// After each round "records" decodes three times on a new thread, whose parse state is new: a
// program's first load of the list and its first two reloads ("load", "reload_1", "reload_2").
//
// Memory is measured in separate, untimed runs: the allocator first returns what it holds to the
// system, then the peak resident set is reset and read after one decoding (growth over the
// resident set before it), beside the peak of the heap blocks in use (counted by replacing the
// global allocation functions, at the allocator's block sizes, only during these runs). Both are
// given relative to the answer's size. Each variant's very first run, on a new thread, is measured
// so too ("first"): it includes what a variant keeps between runs, such as a parser's buffers.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "kit/catalog/BrenvoldApp.h"
#include "kit/core/ResponseDecoding.h"
#include "platform/foundation/JsonView.h"

namespace {

// Heap blocks are counted only while a memory run lasts, so that counting costs the timed rounds
// nothing. The count is signed: a block made before a run may be freed during it.
std::atomic<bool> counting{false};
std::atomic<std::ptrdiff_t> liveBytes{0};
std::atomic<std::ptrdiff_t> peakBytes{0};

// Counted by the allocator's own block sizes, so that counting adds nothing to the memory in use.
void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (!counting.load(std::memory_order_relaxed)) return p;
  const std::ptrdiff_t block = static_cast<std::ptrdiff_t>(malloc_usable_size(p));
  const auto now = liveBytes.fetch_add(block, std::memory_order_relaxed) + block;
  auto peak = peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

void release(void* p) {
  if (!p) return;
  if (counting.load(std::memory_order_relaxed)) {
    liveBytes.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

std::string uuid(std::size_t n, char salt) {
  char text[64];
  std::snprintf(text, sizeof text, "%08zx-%c1b2-4c3d-9e4f-%012zx", n, salt, n * 7919);
  return text;
}

/// An answer as the server sends it: the envelope with `count` apps of three versions each.
std::string appListAnswer(std::size_t count) {
  std::string out = R"({"total":)" + std::to_string(count) + R"(,"status":"OK","results":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out +=
        R"({"organizationUuid":")" + uuid(i, 'o') + R"(","type":"NATIVE","defaultName":"App )" + std::to_string(i) +
        R"(","internalName":"app-)" + std::to_string(i) + R"(","country":"DE",)" +
        R"("platforms":["IOS","ANDROID"],"allowedAppOperations":["READ_APP","UPDATE_APP","READ_VERSION_RELEASE","MOVE_VERSION_REVIEW_RELEASE"],)" +
        R"("uuid":")" + uuid(i, 'a') + R"(","modifiedBy":"admin","createdBy":"admin",)" +
        R"("creationDate":1700000000000,"modificationDate":1710000000000,"fullScreen":false,"versions":[)";
    for (int v = 0; v < 3; ++v) {
      if (v) out += ',';
      out += R"({"uuid":")" + uuid(i * 3 + v, 'v') + R"(","releaseStatus":")" +
             (v == 0   ? "RELEASE"
              : v == 1 ? "REVIEW"
                       : "DEVELOPMENT") +
             R"(","versionName":"1.)" + std::to_string(v) + R"(","versionCode":)" + std::to_string(100 + v) +
             R"(,"link":"https://apps.example/)" + std::to_string(i) +
             R"(","icon":{"name":"icon.png","contentType":"image/png","size":20480,"link":"/resources/)" +
             uuid(i * 3 + v, 'r') +
             R"("},"screenshots":[],"descriptions":{"de_DE":"Beschreibung","en_US":"Description"},)" +
             R"("name":{"de_DE":"App )" + std::to_string(i) + R"(","en_US":"App )" + std::to_string(i) +
             R"("},"platforms":["IOS"],"keywords":{},"changelog":{"en_US":"Fixes"}})";
    }
    out += "]}";
  }
  out += "]}";
  // Held with room for simdjson to read past its end, as its own arm needs.
  out.reserve(out.size() + simdjson::SIMDJSON_PADDING);
  return out;
}

/// What a variant made, held until its clock has stopped.
using Result = std::shared_ptr<void>;

template <class T>
Result keep(T&& value) {
  return std::make_shared<std::decay_t<T>>(std::forward<T>(value));
}

struct Variant {
  const char* name;
  /// Decodes the answer into `result`; false when it did not give every app.
  std::function<bool(const std::string& answer, std::size_t count, Result& result)> run;
  /// Made ready for an answer before anything is measured (optional).
  std::function<void(const std::string& answer)> prepare = nullptr;
};

/// The records of the answer last prepared, for the variant that copies them.
std::vector<brenvoldkit::BrenvoldApp>& preparedApps() {
  static std::vector<brenvoldkit::BrenvoldApp> apps;
  return apps;
}

const std::vector<Variant>& variants() {
  static const std::vector<Variant> all{
      {"nlohmann_parse",
       [](const std::string& text, std::size_t, Result& result) {
         auto json = nlohmann::json::parse(text);
         const bool ok = json.is_object();
         result = keep(std::move(json));
         return ok;
       }},
      // Where the decoder's time and memory go: the parse into the ordered tree that records read.
      {"ordered_parse",
       [](const std::string& text, std::size_t, Result& result) {
         auto json = platform::parseJson(text);
         const bool ok = json.ok();
         result = keep(std::move(json));
         return ok;
       }},
      // The fastest parse there is: simdjson's tape, its parser kept and reused between runs.
      {"simdjson_dom",
       [](const std::string& text, std::size_t, Result& result) {
         static simdjson::dom::parser parser;
         auto root = parser.parse(text);
         benchmark::DoNotOptimize(root);
         result = nullptr;
         return !root.error() && root.value_unsafe().is_object();
       }},
      // The records read from the ordered tree (the road before records were read from the text).
      {"records_tree",
       [](const std::string& text, std::size_t count, Result& result) {
         auto json = platform::parseJson(text);
         if (!json) return false;
         auto wrapper = platform::decodeJson<brenvoldkit::BrenvoldResponseWrapper<brenvoldkit::BrenvoldApp>>(
             std::move(json).value());
         const bool ok = wrapper && wrapper.value().results && wrapper.value().results->size() == count;
         result = keep(std::move(wrapper));
         return ok;
       }},
      {"records",
       [](const std::string& text, std::size_t count, Result& result) {
         auto apps = brenvoldkit::deserializeResponseResults<brenvoldkit::BrenvoldApp>(text);
         const bool ok = apps && apps.value().size() == count;
         result = keep(std::move(apps));
         return ok;
       }},
      // What making the records costs by itself (their allocations and copied texts, no reading):
      // a copy of the finished records. Any road from the text pays about this on top of reading it.
      {"records_copy",
       [](const std::string&, std::size_t count, Result& result) {
         auto apps = preparedApps();
         const bool ok = apps.size() == count;
         result = keep(std::move(apps));
         return ok;
       },
       [](const std::string& text) {
         auto apps = brenvoldkit::deserializeResponseResults<brenvoldkit::BrenvoldApp>(text);
         preparedApps() = apps ? std::move(apps).value() : std::vector<brenvoldkit::BrenvoldApp>{};
       }},
  };
  return all;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// A "kB" line of /proc/self/status, in bytes.
double statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) * 1024.0;
  }
  return 0;
}

struct Memory {
  double heapPeak = 0;   ///< bytes
  double rssGrowth = 0;  ///< bytes; negative when the peak could not be reset
};

Memory measureMemory(const Variant& variant, const std::string& answer, std::size_t count) {
  malloc_trim(0);
  // "5" resets the peak resident set to the current one (Linux 4.0 and later).
  const bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
  const double rssBefore = statusBytes("VmRSS");
  liveBytes = 0;
  peakBytes = 0;
  counting = true;
  Result result;
  variant.run(answer, count, result);
  counting = false;
  const Memory memory{static_cast<double>(peakBytes.load()), reset ? statusBytes("VmHWM") - rssBefore : -1};
  return memory;
}

double loadAverage() {
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// What `run` answers, run on a thread of its own: a thread's parse state (its kept parse buffers)
/// is new there, as in a program that has not parsed a large text yet.
template <class F>
auto onNewThread(F run) {
  decltype(run()) out{};
  std::thread([&] { out = run(); }).join();
  return out;
}

/// A program's first load of the answer into records and its first two reloads, on a new thread:
/// CPU (whole process) and wall milliseconds of each.
std::vector<std::pair<double, double>> loadAndReloads(const Variant& records, const std::string& answer,
                                                      std::size_t count) {
  return onNewThread([&] {
    std::vector<std::pair<double, double>> times;
    for (int load = 0; load < 3; ++load) {
      const double cpuStart = processCpuSeconds();
      const auto wallStart = std::chrono::steady_clock::now();
      Result result;
      records.run(answer, count, result);
      const auto wallEnd = std::chrono::steady_clock::now();
      times.emplace_back((processCpuSeconds() - cpuStart) * 1e3,
                         std::chrono::duration<double, std::milli>(wallEnd - wallStart).count());
    }
    return times;
  });
}

/// One run compares all variants at `state.range(0)` apps over `state.range(1)` rounds.
void BM_AppListDecodeInterleaved(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto rounds = static_cast<std::size_t>(state.range(1));
  const std::string answer = appListAnswer(count);
  const auto& all = variants();

  enum Kind { kFirst, kLater, kKinds };
  std::vector<std::vector<double>> wall[kKinds], cpu[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) {
    wall[kind].resize(all.size());
    cpu[kind].resize(all.size());
  }
  std::vector<Memory> first;
  for (const auto& variant : all) {
    // Prepared only now, so that what preparing keeps is not counted in an earlier variant's first run.
    if (variant.prepare) variant.prepare(answer);
    first.push_back(onNewThread([&] { return measureMemory(variant, answer, count); }));
  }
  const auto records =
      std::find_if(all.begin(), all.end(), [](const Variant& v) { return v.name == std::string("records"); });
  const auto recordsAt = static_cast<std::size_t>(records - all.begin());
  // Interleaved with the rounds' decodes below: one load and two reloads after each round.
  std::vector<double> loadCpu[3], loadWall[3];
  for (auto _ : state) {
    for (const auto& variant : all) {
      for (int run = 0; run < 2; ++run) {
        Result result;
        if (!variant.run(answer, count, result)) state.SkipWithError("decoding failed");
      }
    }
    for (std::size_t round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < all.size(); ++k) {
        const std::size_t v = (round + k) % all.size();
        malloc_trim(0);
        for (int kind = 0; kind < kKinds; ++kind) {
          const double cpuStart = processCpuSeconds();
          const auto wallStart = std::chrono::steady_clock::now();
          Result result;
          const bool ok = all[v].run(answer, count, result);
          const auto wallEnd = std::chrono::steady_clock::now();
          const double cpuEnd = processCpuSeconds();
          result.reset();
          if (!ok) state.SkipWithError("decoding failed");
          wall[kind][v].push_back(std::chrono::duration<double, std::milli>(wallEnd - wallStart).count());
          cpu[kind][v].push_back((cpuEnd - cpuStart) * 1e3);
        }
      }
      const auto times = loadAndReloads(*records, answer, count);
      for (std::size_t load = 0; load < times.size(); ++load) {
        loadCpu[load].push_back(times[load].first);
        loadWall[load].push_back(times[load].second);
      }
    }
  }

  // The process's peak resident set over the rounds (the memory runs below reset it).
  state.counters["peak_rss_MiB"] = statusBytes("VmHWM") / 1048576.0;
  const double size = static_cast<double>(answer.size());
  state.counters["answer_MB"] = size / 1e6;
  std::printf("\n%zu apps, answer %.2f MB, %zu rounds in rotating order, peak RSS %.0f MiB, load average %.1f\n", count,
              size / 1e6, rounds, state.counters["peak_rss_MiB"].value, loadAverage());
  std::printf("%-15s %-6s %9s %9s %9s %9s %11s\n", "variant", "decode", "wall_min", "wall_med", "cpu_min", "cpu_med",
              "records_x");
  for (int kind = 0; kind < kKinds; ++kind) {
    const double recordsMedian = median(wall[kind][recordsAt]);
    const std::string suffix = kind == kFirst ? "_first" : "_later";
    for (std::size_t v = 0; v < all.size(); ++v) {
      const std::string name = all[v].name + suffix;
      const double wallMin = *std::min_element(wall[kind][v].begin(), wall[kind][v].end());
      const double wallMedian = median(wall[kind][v]);
      const double cpuMin = *std::min_element(cpu[kind][v].begin(), cpu[kind][v].end());
      const double cpuMedian = median(cpu[kind][v]);
      state.counters[name + "_wall_min_ms"] = wallMin;
      state.counters[name + "_wall_median_ms"] = wallMedian;
      state.counters[name + "_cpu_median_ms"] = cpuMedian;
      std::printf("%-15s %-6s %9.1f %9.1f %9.1f %9.1f %11.2f\n", all[v].name, suffix.c_str() + 1, wallMin, wallMedian,
                  cpuMin, cpuMedian, recordsMedian / wallMedian);
    }
  }
  std::printf("records on a new thread, after each round: %9s %9s %9s %9s\n", "wall_min", "wall_med", "cpu_min",
              "cpu_med");
  const char* loadNames[] = {"load", "reload_1", "reload_2"};
  for (int load = 0; load < 3; ++load) {
    const double cpuMin = *std::min_element(loadCpu[load].begin(), loadCpu[load].end());
    const double wallMin = *std::min_element(loadWall[load].begin(), loadWall[load].end());
    state.counters[std::string("records_") + loadNames[load] + "_cpu_median_ms"] = median(loadCpu[load]);
    std::printf("  %-40s %9.1f %9.1f %9.1f %9.1f\n", loadNames[load], wallMin, median(loadWall[load]), cpuMin,
                median(loadCpu[load]));
  }
  std::printf("%-15s %12s %13s %12s\n", "variant", "heap_peak_x", "rss_growth_x", "rss_first_x");
  for (std::size_t v = 0; v < all.size(); ++v) {
    const Memory memory = measureMemory(all[v], answer, count);
    const std::string name = all[v].name;
    state.counters[name + "_heap_peak_x"] = memory.heapPeak / size;
    state.counters[name + "_rss_growth_x"] = memory.rssGrowth / size;
    state.counters[name + "_rss_first_x"] = first[v].rssGrowth / size;
    std::printf("%-15s %12.2f %13.2f %12.2f\n", all[v].name, memory.heapPeak / size, memory.rssGrowth / size,
                first[v].rssGrowth / size);
  }
  std::fflush(stdout);
  preparedApps() = {};
}
BENCHMARK(BM_AppListDecodeInterleaved)
    ->ArgNames({"apps", "rounds"})
    ->Args({1000, 31})
    ->Args({10000, 15})
    ->Args({50000, 5})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
