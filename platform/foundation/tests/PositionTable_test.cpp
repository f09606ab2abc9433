// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/PositionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

/// The texts of a list by position, hashed by `hash`: the real hash, or one that sends every text
/// to one slot.
struct IndexedTexts {
  std::vector<std::string> list;
  std::function<std::size_t(const std::string&)> hash;

  std::size_t insert(PositionTable& table, std::size_t at) const {
    // The table gets a hash and a position, not the text, so this callback settles whether two
    // entries are equal. With "a", "b", "a", inserting position 2 returns 0.
    return table.insert(hash(list[at]), at, [&](std::size_t other) { return list[other] == list[at]; });
  }
  std::size_t find(const PositionTable& table, const std::string& text) const {
    return table.find(hash(text), [&](std::size_t other) { return list[other] == text; });
  }
};

TEST(PositionTableTest, FindsTheFirstEntryOfEachKeyAndNothingForOthersWhateverTheHashes) {
  const std::vector<std::string> list{"a", "b", "a", "c", "b", ""};
  for (const auto& [name, hash] : std::vector<std::pair<std::string, std::function<std::size_t(const std::string&)>>>{
           {"spread", std::hash<std::string>()}, {"one slot", [](const std::string&) { return std::size_t{7}; }}}) {
    SCOPED_TRACE(name);
    const IndexedTexts texts{list, hash};
    PositionTable table(list.size());
    std::vector<std::size_t> kept;
    for (std::size_t at = 0; at < list.size(); ++at) kept.push_back(texts.insert(table, at));
    // Positions 2 and 4 repeat "a" and "b", so their inserts return 0 and 1. The empty text is a
    // key like the others.
    EXPECT_EQ(kept, (std::vector<std::size_t>{0, 1, 0, 3, 1, 5}));
    EXPECT_EQ(texts.find(table, "a"), 0u);
    EXPECT_EQ(texts.find(table, "c"), 3u);
    EXPECT_EQ(texts.find(table, ""), 5u);
    EXPECT_EQ(texts.find(table, "d"), PositionTable::kNone);
  }
}

TEST(PositionTableTest, EntriesAddedPastItsSizeLeavingAndMovingAreFoundWhereTheyAre) {
  // The second hash yields only 0, 1 or 2, so many entries share one and erase and move must tell
  // them apart by position.
  for (const auto& [name, hash] : std::vector<std::pair<std::string, std::function<std::size_t(const std::string&)>>>{
           {"spread", std::hash<std::string>()},
           {"few slots", [](const std::string& text) { return text.size() % 3; }}}) {
    SCOPED_TRACE(name);
    IndexedTexts texts{{}, hash};
    PositionTable table;
    for (int i = 0; i < 200; ++i) {
      // Each text ends in its own number, so all 200 differ and no insert may return an earlier
      // position.
      texts.list.push_back(std::string(static_cast<std::size_t>(i % 7), 'x') + std::to_string(i));
      ASSERT_EQ(texts.insert(table, texts.list.size() - 1), texts.list.size() - 1);
    }
    // Many leave, the last entry taking the place of each, as a list that keeps its entries together.
    for (std::size_t at = 0; at < texts.list.size(); at += 2) {
      // The old entry leaves before the last one takes its position, and the list changes only
      // afterwards, because the hashes are computed from its texts.
      table.erase(hash(texts.list[at]), at);
      const std::size_t last = texts.list.size() - 1;
      if (at != last) {
        table.move(hash(texts.list[last]), last, at);
        texts.list[at] = texts.list[last];
      }
      texts.list.pop_back();
    }
    // Removal k happens at position 2k while 200 - k texts are left, which ends after 67 removals;
    // the 133 that stay must be found at their present positions.
    for (std::size_t at = 0; at < texts.list.size(); ++at) EXPECT_EQ(texts.find(table, texts.list[at]), at);
    for (int i = 0; i < 200; ++i) {
      const std::string text = std::string(static_cast<std::size_t>(i % 7), 'x') + std::to_string(i);
      if (std::find(texts.list.begin(), texts.list.end(), text) == texts.list.end()) {
        EXPECT_EQ(texts.find(table, text), PositionTable::kNone) << text;
      }
    }
  }
}

TEST(PositionTableTest, ATableForNoEntryFindsNothing) {
  const PositionTable table(0);
  // The callback accepts any position, so kNone can only come from the table having no entry to
  // offer.
  EXPECT_EQ(table.find(0, [](std::size_t) { return true; }), PositionTable::kNone);
}

}  // namespace
}  // namespace platform
