// SPDX-License-Identifier: Apache-2.0
// Decoding an app-list answer (10,000 apps, three versions each) from its bytes into records,
// against parsing the same bytes with nlohmann alone. Peak heap use is counted by replacing the
// global allocation functions and reported relative to the answer's size.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/catalog/BrenvoldApp.h"
#include "kit/core/ResponseDecoding.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* allocate(std::size_t size) {
  // The size travels in front of the block so that freeing can count it.
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = size;
  auto now = liveBytes.fetch_add(size) + size;
  auto peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void release(void* p) {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  liveBytes.fetch_sub(*block);
  std::free(block);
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
  char text[40];
  std::snprintf(text, sizeof text, "%08zx-%c1b2-4c3d-9e4f-%012zx", n, salt, n * 7919);
  return text;
}

/// An answer as the server sends it: the envelope with 10,000 apps of three versions each.
std::string appListAnswer() {
  std::string out = R"({"total":10000,"status":"OK","results":[)";
  for (std::size_t i = 0; i < 10000; ++i) {
    if (i) out += ',';
    out += R"({"organizationUuid":")" + uuid(i, 'o') + R"(","type":"NATIVE","defaultName":"App )" +
           std::to_string(i) + R"(","internalName":"app-)" + std::to_string(i) + R"(","country":"DE",)" +
           R"("platforms":["IOS","ANDROID"],"allowedAppOperations":["READ_APP","UPDATE_APP","READ_VERSION_RELEASE","MOVE_VERSION_REVIEW_RELEASE"],)" +
           R"("uuid":")" + uuid(i, 'a') + R"(","modifiedBy":"admin","createdBy":"admin",)" +
           R"("creationDate":1700000000000,"modificationDate":1710000000000,"fullScreen":false,"versions":[)";
    for (int v = 0; v < 3; ++v) {
      if (v) out += ',';
      out += R"({"uuid":")" + uuid(i * 3 + v, 'v') + R"(","releaseStatus":")" +
             (v == 0 ? "RELEASE" : v == 1 ? "REVIEW" : "DEVELOPMENT") + R"(","versionName":"1.)" + std::to_string(v) +
             R"(","versionCode":)" + std::to_string(100 + v) + R"(,"link":"https://apps.example/)" + std::to_string(i) +
             R"(","icon":{"name":"icon.png","contentType":"image/png","size":20480,"link":"/resources/)" +
             uuid(i * 3 + v, 'r') + R"("},"screenshots":[],"descriptions":{"de_DE":"Beschreibung","en_US":"Description"},)" +
             R"("name":{"de_DE":"App )" + std::to_string(i) + R"(","en_US":"App )" + std::to_string(i) +
             R"("},"platforms":["IOS"],"keywords":{},"changelog":{"en_US":"Fixes"}})";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// Built before the benchmarks run, so that no run pays for it.
const std::string kAnswer = appListAnswer();

const std::string& answer() { return kAnswer; }

void reportMemory(benchmark::State& state, std::size_t before) {
  state.counters["answer_MB"] = static_cast<double>(answer().size()) / 1e6;
  state.counters["peak_x_answer"] = static_cast<double>(peakBytes.load() - before) / static_cast<double>(answer().size());
}

void BM_ParseWithNlohmannOnly(benchmark::State& state) {
  const auto& text = answer();
  const auto before = liveBytes.load();
  peakBytes = before;
  for (auto _ : state) {
    auto json = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(json);
  }
  reportMemory(state, before);
}
BENCHMARK(BM_ParseWithNlohmannOnly)->Unit(benchmark::kMillisecond);

// Where the decoder's time and memory go: the parse into the ordered tree that records read.
void BM_ParseIntoOrderedTree(benchmark::State& state) {
  const auto& text = answer();
  const auto before = liveBytes.load();
  peakBytes = before;
  for (auto _ : state) {
    auto json = platform::parseJson(text);
    benchmark::DoNotOptimize(json);
  }
  reportMemory(state, before);
}
BENCHMARK(BM_ParseIntoOrderedTree)->Unit(benchmark::kMillisecond);

void BM_DecodeIntoRecords(benchmark::State& state) {
  const auto& text = answer();
  const auto before = liveBytes.load();
  peakBytes = before;
  for (auto _ : state) {
    auto apps = brenvoldkit::deserializeResponseResults<brenvoldkit::BrenvoldApp>(std::string_view(text));
    if (!apps || apps.value().size() != 10000) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(apps);
  }
  reportMemory(state, before);
}
BENCHMARK(BM_DecodeIntoRecords)->Unit(benchmark::kMillisecond);

// The same records from a decoder that drops each result's subtree once it is decoded: what a
// decoding path that consumes the tree would reach.
void BM_DecodeIntoRecordsDroppingTheTree(benchmark::State& state) {
  const auto& text = answer();
  const auto before = liveBytes.load();
  peakBytes = before;
  for (auto _ : state) {
    auto json = platform::parseJson(text);
    std::vector<brenvoldkit::BrenvoldApp> apps;
    auto& results = json.value()["results"];
    apps.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      auto app = platform::decodeJson<brenvoldkit::BrenvoldApp>(results[i]);
      if (!app) state.SkipWithError("decoding failed");
      apps.push_back(std::move(app).value());
      results[i] = nullptr;
    }
    benchmark::DoNotOptimize(apps);
  }
  reportMemory(state, before);
}
BENCHMARK(BM_DecodeIntoRecordsDroppingTheTree)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
