// SPDX-License-Identifier: Apache-2.0
#include "app/support/PositionTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brenvold {
namespace {

/// The texts of a list by position, hashed by `hash`: the real hash, or one that sends every text
/// to one slot.
struct IndexedTexts {
  std::vector<std::string> list;
  std::function<std::size_t(const std::string&)> hash;

  // The table is given only a hash and a position; equality is answered from `list`, so the list
  // must keep its order while the table is in use. The result is the position of an equal earlier
  // entry, or `at` itself when the text is new.
  std::size_t insert(PositionTable& table, std::size_t at) const {
    return table.insert(hash(list[at]), at, [&](std::size_t other) { return list[other] == list[at]; });
  }
  std::size_t find(const PositionTable& table, const std::string& text) const {
    return table.find(hash(text), [&](std::size_t other) { return list[other] == text; });
  }
};

TEST(PositionTableTest, FindsTheFirstEntryOfEachKeyAndNothingForOthersWhateverTheHashes) {
  const std::vector<std::string> list{"a", "b", "a", "c", "b", ""};
  // With one shared hash only the equality callback can tell the texts apart.
  for (const auto& [name, hash] : std::vector<std::pair<std::string, std::function<std::size_t(const std::string&)>>>{
           {"spread", std::hash<std::string>()}, {"one slot", [](const std::string&) { return std::size_t{7}; }}}) {
    SCOPED_TRACE(name);
    const IndexedTexts texts{list, hash};
    PositionTable table(list.size());
    std::vector<std::size_t> kept;
    for (std::size_t at = 0; at < list.size(); ++at) kept.push_back(texts.insert(table, at));
    // The "a" at 2 yields 0 and the "b" at 4 yields 1, while the empty text is a key like the
    // others and keeps its own position 5.
    EXPECT_EQ(kept, (std::vector<std::size_t>{0, 1, 0, 3, 1, 5}));
    EXPECT_EQ(texts.find(table, "a"), 0u);
    EXPECT_EQ(texts.find(table, "c"), 3u);
    EXPECT_EQ(texts.find(table, ""), 5u);
    EXPECT_EQ(texts.find(table, "d"), PositionTable::kNone);
  }
}

TEST(PositionTableTest, ATableForNoEntryFindsNothing) {
  const PositionTable table(0);
  // The callback accepts any position, so kNone shows that none was matched.
  EXPECT_EQ(table.find(0, [](std::size_t) { return true; }), PositionTable::kNone);
}

}  // namespace
}  // namespace brenvold
