// SPDX-License-Identifier: Apache-2.0
// What the reader's typed decoding (decodeJsonText) takes of the heap for shapes that cost many
// times their text: a list of whole numbers, a list of lists of nine 1s, and an object of escaped
// strings whose values are read ({"a":"\n",...}, one key repeated, as a map of strings), each at
// several lengths, among them one just past a power of two, where a list grown by doubling would
// have twice the room it uses.
//
// Per row, from one decoding outside the timing, counted by a meter opened around it (its own
// figures: the reading's meter is nested in it, so it sees all the reading took, the text's check
// and the result included): text_B, the text's bytes; peak_B, the most held at once; held_B, what is
// still held after the reading with the result alive; budget_B, what the reading may take
// (json_detail::recordBudget); peak_per_B and held_per_B, the same per byte of text; peak_of_budget,
// peak_B over budget_B (above 1: past what the reading allows); read, 1 if the text was read and 0
// if it was refused for what it would take. Time: the decoding's whole-process CPU, repeated, with
// min and median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/InterleavedRun.h"
#include "platform/foundation/AnswerMeter.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/testing/LargeJson.h"

namespace {

using platform::testing::withListOf;

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// The answers, each made once.
const std::string& answer(const char* frame, const char* item, std::int64_t count) {
  static std::map<std::string, std::string> answers;
  const std::string name = std::string(frame) + item + std::to_string(count);
  auto [it, made] = answers.try_emplace(name);
  if (made) it->second = withListOf(frame, item, static_cast<std::size_t>(count));
  return it->second;
}

/// `{"a":"\n","a":"\n",…}`: `count` members, each read and held by the same key.
const std::string& escapedMembers(std::int64_t count) {
  static std::map<std::int64_t, std::string> answers;
  auto [it, made] = answers.try_emplace(count);
  if (made) {
    std::string list = withListOf("@", R"("a":"\n")", static_cast<std::size_t>(count));
    list.front() = '{';
    list.back() = '}';
    it->second = std::move(list);
  }
  return it->second;
}

template <class T>
void measure(benchmark::State& state, const std::string& text) {
  std::int64_t peak = 0;
  std::int64_t held = 0;
  bool read = false;
  const auto verdict =
      platform::AnswerMeter::measure(std::numeric_limits<std::size_t>::max(), [&](const platform::AnswerMeter& meter) {
        const auto decoded = platform::decodeJsonText<T>(text);
        read = static_cast<bool>(decoded);
        if (!read && !decoded.error().tooLarge) state.SkipWithError("refused for another reason than its cost");
        held = meter.held();
      });
  peak = verdict.peak;
  for (auto _ : state) {
    auto decoded = platform::decodeJsonText<T>(text);
    benchmark::DoNotOptimize(decoded);
  }
  const auto bytes = static_cast<double>(text.size());
  const auto budget = static_cast<double>(platform::json_detail::recordBudget(text.size()));
  state.counters["text_B"] = bytes;
  state.counters["peak_B"] = static_cast<double>(peak);
  state.counters["held_B"] = static_cast<double>(held);
  state.counters["budget_B"] = budget;
  state.counters["peak_per_B"] = static_cast<double>(peak) / bytes;
  state.counters["held_per_B"] = static_cast<double>(held) / bytes;
  state.counters["peak_of_budget"] = static_cast<double>(peak) / budget;
  state.counters["read"] = read ? 1 : 0;
}

// range(0): the list's elements, or the object's members.
void BM_WholeNumbers(benchmark::State& state) {
  measure<std::vector<std::int64_t>>(state, answer("@", "1", state.range(0)));
}
void BM_ListsOfNineOnes(benchmark::State& state) {
  measure<std::vector<std::vector<std::int64_t>>>(state, answer("@", "[1,1,1,1,1,1,1,1,1]", state.range(0)));
}
void BM_EscapedStrings(benchmark::State& state) {
  measure<std::map<std::string, std::string>>(state, escapedMembers(state.range(0)));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ComputeStatistics("min", minimum);
  b->ArgName("n")->Arg(1'024)->Arg(16'384)->Arg(16'385)->Arg(262'145)->Arg(1'048'577);
}
BENCHMARK(BM_WholeNumbers)->Apply(sizes);
BENCHMARK(BM_ListsOfNineOnes)->Apply(sizes);
BENCHMARK(BM_EscapedStrings)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) { return runInterleaved(argc, argv); }
