// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brenvold {

/// Case-insensitive order of two whole texts without locale: negative, 0 or positive.
int compareWithoutCase(std::string_view a, std::string_view b);

/// How names are ordered: byte for byte, or with A-Z read as a-z (`compareWithoutCase`).
enum class NameCase { exact, folded };

namespace name_order_detail {

/// A name's first eight bytes as one number, in the name's order (zeros past a shorter name's end):
/// names whose numbers differ are ordered by them alone.
inline std::uint64_t leadOf(std::string_view name, NameCase nameCase) {
  std::uint64_t lead = 0;
  for (std::size_t at = 0; at < 8; ++at) {
    unsigned byte = at < name.size() ? static_cast<unsigned char>(name[at]) : 0U;
    if (nameCase == NameCase::folded && byte >= 'A' && byte <= 'Z') byte += 'a' - 'A';
    lead = lead << 8 | byte;
  }
  return lead;
}

}  // namespace name_order_detail

/// Sorts `places` by the names `nameOf(place)` gives (a `std::string_view`), equal names by place:
/// given ascending, that is a stable sort by name. A list made of a few lists each in order (as
/// lists often come) is merged in place, not sorted again; any other is sorted by a number made of
/// each name's first eight bytes, which tells most names apart without reading them again.
template <class NameOf>
void sortPlacesByName(std::vector<std::uint32_t>& places, const NameOf& nameOf, NameCase nameCase = NameCase::exact) {
  const auto compare = [nameCase](std::string_view x, std::string_view y) {
    return nameCase == NameCase::exact ? x.compare(y) : compareWithoutCase(x, y);
  };
  const auto before = [&](std::uint32_t a, std::uint32_t b) {
    const int order = compare(nameOf(a), nameOf(b));
    return order != 0 ? order < 0 : a < b;
  };
  // Where each run in order starts: a few are merged in place, past them a sort of numbers.
  constexpr std::size_t kMergedRuns = 32;
  std::vector<std::size_t> runs{0};
  for (std::size_t at = 1; at < places.size() && runs.size() <= kMergedRuns; ++at) {
    if (before(places[at], places[at - 1])) runs.push_back(at);
  }
  if (runs.size() == 1) return;
  if (runs.size() <= kMergedRuns) {
    // Neighbouring runs merged, round after round (the order is total: the result is the sort's).
    runs.push_back(places.size());
    while (runs.size() > 2) {
      std::vector<std::size_t> merged;
      for (std::size_t run = 0; run + 1 < runs.size(); run += 2) {
        merged.push_back(runs[run]);
        if (run + 2 < runs.size()) {
          const auto begin = places.begin() + static_cast<std::ptrdiff_t>(runs[run]);
          std::inplace_merge(begin, places.begin() + static_cast<std::ptrdiff_t>(runs[run + 1]),
                             places.begin() + static_cast<std::ptrdiff_t>(runs[run + 2]), before);
        }
      }
      merged.push_back(places.size());
      runs = std::move(merged);
    }
    return;
  }
  struct Led {
    std::uint64_t lead;
    std::uint32_t place;
  };
  std::vector<Led> led;
  led.reserve(places.size());
  for (const auto place : places) led.push_back({name_order_detail::leadOf(nameOf(place), nameCase), place});
  std::sort(led.begin(), led.end(),
            [&](const Led& a, const Led& b) { return a.lead != b.lead ? a.lead < b.lead : before(a.place, b.place); });
  for (std::size_t at = 0; at < led.size(); ++at) places[at] = led[at].place;
}

}  // namespace brenvold
