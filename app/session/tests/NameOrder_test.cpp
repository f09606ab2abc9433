// SPDX-License-Identifier: Apache-2.0
#include "app/session/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brenvold {
namespace {

/// The places of `names` as a stable sort by `compare` leaves them.
std::vector<std::uint32_t> stableOrder(const std::vector<std::string>& names, NameCase nameCase) {
  std::vector<std::uint32_t> places(names.size());
  for (std::size_t at = 0; at < places.size(); ++at) places[at] = static_cast<std::uint32_t>(at);
  std::stable_sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
    return nameCase == NameCase::exact ? names[a] < names[b] : compareWithoutCase(names[a], names[b]) < 0;
  });
  return places;
}

/// `count` names "<prefix><n>" for n from `first` by `step`, the number `width` digits wide.
std::vector<std::string> numbered(const std::string& prefix, int first, int step, int count, int width = 6) {
  std::vector<std::string> names;
  for (int n = 0; n < count; ++n) {
    std::string digits = std::to_string(first + n * step);
    names.push_back(prefix +
                    std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))), '0') +
                    digits);
  }
  return names;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> lists) {
  std::vector<std::string> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Whatever shape the list has (in order, a few lists in order one after the other, any order at
// all), the places come out as a stable sort by name leaves them: equal names in their order.
TEST(NameOrderTest, PlacesComeOutAsAStableSortByNameLeavesThem) {
  std::mt19937 random(7);
  auto shuffled = numbered("n", 0, 1, 3000);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  auto longShuffled = numbered("categoryname-", 0, 1, 1500, 4);
  std::shuffle(longShuffled.begin(), longShuffled.end(), random);
  std::vector<std::string> fewDistinct;  // long runs of equal names, in no order
  fewDistinct.reserve(2000);
  for (int n = 0; n < 2000; ++n) fewDistinct.emplace_back(1, static_cast<char>('a' + random() % 3));
  const struct {
    const char* what;
    std::vector<std::string> names;
  } rows[] = {
      {"none", {}},
      {"one", {"x"}},
      {"in order", numbered("c", 0, 1, 2000)},
      {"backwards", numbered("c", 2000, -1, 2000)},
      {"three lists in order", joined({numbered("m", 0, 2, 700), numbered("m", 1, 2, 700), numbered("a", 5, 1, 30)})},
      {"forty lists in order",
       [] {
         std::vector<std::string> all;
         for (int list = 0; list < 40; ++list) {
           const auto part = numbered("p", list, 40, 50);
           all.insert(all.end(), part.begin(), part.end());
         }
         return all;
       }()},
      {"any order", shuffled},
      {"equal names", fewDistinct},
      {"past eight equal bytes",
       joined({numbered("categoryname-", 0, 3, 400, 4), numbered("categoryname-", 1, 3, 400, 4),
               numbered("categoryname-", 2, 3, 400, 4)})},
      {"past eight equal bytes in any order", longShuffled},
      {"shorter and longer, nul bytes", {"ab", "a", std::string("a\0", 2), "", std::string("a\0b", 3), "a", "b", ""}},
      {"cases and bytes past 127", {"b", "B", "a", "A", "\xC3\xA9", "Z", "z", "_", "\xC3\x89", "aB", "Ab", "AB"}},
  };
  for (const auto& row : rows) {
    for (const auto nameCase : {NameCase::exact, NameCase::folded}) {
      SCOPED_TRACE(std::string(row.what) + (nameCase == NameCase::exact ? ", exact" : ", folded"));
      std::vector<std::uint32_t> places(row.names.size());
      for (std::size_t at = 0; at < places.size(); ++at) places[at] = static_cast<std::uint32_t>(at);
      sortPlacesByName(
          places, [&](std::uint32_t at) { return std::string_view(row.names[at]); }, nameCase);
      EXPECT_EQ(places, stableOrder(row.names, nameCase));
    }
  }
}

}  // namespace
}  // namespace brenvold
