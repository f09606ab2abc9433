// SPDX-License-Identifier: Apache-2.0
#include "app/support/OlderJsonValues.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "app/support/JsonHelper.h"
#include "app/support/tests/OlderTreeParse.h"
#include "platform/testing/LargeJson.h"

namespace brenvold {
namespace {

struct Entry {
  std::optional<OlderText> name;
  std::optional<OlderInt> count;
  std::optional<OlderLocalizedText> title;
  std::optional<OlderTree> tree;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("count", r.count);
    f("title", r.title);
    f("tree", r.tree);
  }
};

// Answers of many keys (the parse's benchmark takes a million), read on the view's road and, where a
// key of the record repeats, on the tree's: the same readings on both.
TEST(OlderJsonValuesTest, LargeAnswersReadWholeOnBothRoads) {
  const std::string members = R"(,"name":"A &amp; B","count":"42x","title":{"en":"E","de":"D"},"tree":{"b":1,"a":2})";
  for (const std::string& repeated : {std::string(), std::string(R"(,"count":7)")}) {
    const std::string text = platform::testing::jsonObjectOfKeys(200'000, members + repeated);
    auto decoded = platform::decodeJsonText<OlderObject<Entry>>(text);
    ASSERT_TRUE(decoded) << repeated;
    const auto& entry = decoded.value().record;
    EXPECT_EQ(olderValue(entry.name), "A & B");
    EXPECT_EQ(olderValue(entry.count), repeated.empty() ? 42 : 7);
    EXPECT_EQ(olderValue(entry.title), "D");  // the first key in sorted order
    EXPECT_EQ(olderValue(entry.tree).dump(), R"({"a":2,"b":1})");
  }
}

TEST(OlderJsonValuesTest, ALargeObjectBecomesTheOlderTree) {
  // Keys sorted in the older reader's tree; the repeated one keeps its last value. (The older
  // parse of text is slow under the sanitizers: the parse's benchmark takes a million keys.)
  const std::string object = platform::testing::jsonObjectOfKeys(100'000, R"(,"k0":"again")");
  auto decoded = platform::decodeJsonText<OlderObject<Entry>>(R"({"tree":)" + object + "}");
  ASSERT_TRUE(decoded);
  const auto tree = olderValue(decoded.value().record.tree);
  ASSERT_EQ(tree.size(), 100'000u);
  EXPECT_EQ(tree.begin().key(), "k0");
  EXPECT_EQ(tree.begin().value(), "again");
  EXPECT_EQ(std::prev(tree.end()).key(), "k99999");
  // The older parse of text gives the same tree.
  EXPECT_EQ(olderroad::olderTreeOf(object), tree);
}

}  // namespace
}  // namespace brenvold
