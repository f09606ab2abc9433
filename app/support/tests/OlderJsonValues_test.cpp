// SPDX-License-Identifier: Apache-2.0
#include "app/support/OlderJsonValues.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/support/JsonHelper.h"
#include "app/support/tests/OlderTreeParse.h"
#include "platform/foundation/Log.h"
#include "platform/testing/HeapPeak.h"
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
  // parse of text is slow under the sanitizers: the parse's benchmark takes a million keys. The
  // members are long enough for the tree the answer's size allows: see JsonView.h.)
  std::string object = platform::testing::jsonObjectOfStrings(100'000, 24);
  object.insert(object.size() - 1, R"(,"s0":"again")");
  auto decoded = platform::decodeJsonText<OlderObject<Entry>>(R"({"tree":)" + object + "}");
  ASSERT_TRUE(decoded);
  const auto tree = olderValue(decoded.value().record.tree);
  ASSERT_EQ(tree.size(), 100'000u);
  EXPECT_EQ(tree.begin().key(), "s0");
  EXPECT_EQ(tree.begin().value(), "again");
  EXPECT_EQ(std::prev(tree.end()).key(), "s99999");
  // The older parse of text gives the same tree.
  EXPECT_EQ(olderroad::olderTreeOf(object), tree);
}

struct Scalars {
  std::optional<OlderBool> flag;
  std::optional<OlderDouble> number;
  std::optional<OlderString> string;
  std::optional<OlderLastKey> lastKey;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("b", r.flag);
    f("d", r.number);
    f("s", r.string);
    f("k", r.lastKey);
  }
};

/// The record of `text` on the view's road and on the tree's.
template <class R>
std::pair<R, R> bothRoads(const std::string& text) {
  auto view = platform::decodeJsonText<OlderObject<R>>(text);
  auto tree = platform::decodeJson<OlderObject<R>>(platform::parseJson(text).value());
  EXPECT_TRUE(view && tree) << text;
  return {view ? view.value().record : R{}, tree ? tree.value().record : R{}};
}

/// One value written under each of `keys`.
std::string objectOf(std::initializer_list<const char*> keys, const std::string& value) {
  std::string text = "{";
  for (const char* key : keys) text += std::string(text.size() > 1 ? "," : "") + "\"" + key + "\":" + value;
  return text + "}";
}

// Each value read as the getters read the member (their defaults where the field is empty), and as
// the platform's tree orders an object's keys.
TEST(OlderJsonValuesTest, ScalarsReadAsTheGettersOnBothRoads) {
  for (const char* value : {R"("X")",
                            R"("x")",
                            R"("")",
                            R"("3.5abc")",
                            R"("  12")",
                            R"("a &amp; b")",
                            "2",
                            "0",
                            "-0.0",
                            "0.25",
                            "1e300",
                            "18446744073709551615",
                            "-7",
                            "true",
                            "false",
                            "null",
                            "[1]",
                            "[]",
                            "{}",
                            R"({"b":1,"a":2})",
                            R"({"b":1,"a":2,"b":3})",
                            R"({"message":"m"})"}) {
    const std::string text = objectOf({"b", "d", "s", "k"}, value);
    SCOPED_TRACE(text);
    const auto tree = nlohmann::json::parse(text);
    const auto ordered = platform::parseJson(text).value().at("k");
    const std::optional<std::string> lastKey =
        ordered.is_object() && !ordered.empty() ? std::optional(std::prev(ordered.end()).key()) : std::nullopt;
    const auto string = tree["s"].is_string() ? std::optional(tree["s"].get<std::string>()) : std::nullopt;
    for (const auto& record : {bothRoads<Scalars>(text).first, bothRoads<Scalars>(text).second}) {
      for (const bool fallback : {false, true}) {
        EXPECT_EQ(olderValue(record.flag).value_or(fallback), JsonHelper::getBoolFromJson(tree, "b", fallback));
      }
      EXPECT_EQ(olderValue(record.number).value_or(9.5), JsonHelper::getDoubleFromJson(tree, "d", 9.5));
      EXPECT_EQ(olderValue(record.string), string);
      EXPECT_EQ(olderValue(record.lastKey), lastKey);
    }
  }
}

struct Texts {
  std::vector<std::optional<std::string>> texts;
  void add(OlderText&& text) { texts.push_back(std::move(text.value)); }
};

struct Lists {
  std::optional<OlderFirst<OlderText>> first;
  std::optional<OlderLast<OlderText>> last;
  std::optional<OlderEach<OlderText, Texts>> each;
  std::optional<OlderEach<OlderText, Texts, OlderListOf::arrayOnly>> arrays;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("f", r.first);
    f("l", r.last);
    f("e", r.each);
    f("a", r.arrays);
  }
};

std::optional<std::string> textOf(const std::optional<OlderText>& text) { return text ? text->value : std::nullopt; }

TEST(OlderJsonValuesTest, ListsReadAsGetArrayFromJsonOnBothRoads) {
  for (const char* value : {"[]", R"(["a","b &amp; c","d"])", R"([1,{"message":"m"},null,[2]])", R"("x")", "5",
                            R"({"message":"m"})", "[[1]]", "true"}) {
    const std::string text = objectOf({"f", "l", "e", "a"}, value);
    SCOPED_TRACE(text);
    const auto tree = nlohmann::json::parse(text);
    const auto list = *JsonHelper::getArrayFromJson(tree, "e");
    std::vector<std::optional<std::string>> texts;
    for (const auto& element : list) texts.push_back(JsonHelper::stringFromValue(element));
    const auto first = list.empty() ? std::nullopt : JsonHelper::stringFromValue(list.front());
    const auto last = list.empty() ? std::nullopt : JsonHelper::stringFromValue(list.back());
    const auto arrays = tree["a"].is_array() ? texts : std::vector<std::optional<std::string>>{};
    for (const auto& record : {bothRoads<Lists>(text).first, bothRoads<Lists>(text).second}) {
      EXPECT_EQ(textOf(olderValue(record.first)), first);
      EXPECT_EQ(textOf(olderValue(record.last)), last);
      EXPECT_EQ(olderValue(record.each).texts, texts);
      EXPECT_EQ(olderValue(record.arrays).texts, arrays);
    }
  }
  // A null list is absent, where getArrayFromJson made it a list holding null.
  const auto [view, tree] = bothRoads<Lists>(objectOf({"f", "l", "e", "a"}, "null"));
  EXPECT_FALSE(view.first || view.last || view.each || view.arrays);
  EXPECT_FALSE(tree.first || tree.last || tree.each || tree.arrays);
}

struct Keyed {
  std::optional<OlderLocalizedText> title;
  std::optional<OlderLastKey> lastKey;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("t", r.title);
    f("k", r.lastKey);
  }
};

// Keys with escapes are compared and kept while later keys are read: the text of the smallest key,
// and the key the tree holds last, whatever their lengths (a long key resolved after a shorter one
// must leave the shorter one as it was).
TEST(OlderJsonValuesTest, KeysWithEscapesReadAsTheTreeReadsThemOnBothRoads) {
  const std::string b31 = "\\u0062" + std::string(30, 'b');
  const std::string a201 = "\\u0061" + std::string(200, 'a');
  const struct {
    std::string object;
    std::optional<std::string> title, lastKey;
  } cases[] = {
      {R"({"\u0061":"Alpha","\u0062":"Zeta"})", "Alpha", "b"},
      {R"({"\u0062":"Zeta","\u0061":"Alpha"})", "Alpha", "a"},
      {R"({"\u0061":1,"\u0062":2,"\u0061":3})", "3", "b"},
      {"{\"" + b31 + "\":\"Short\",\"" + a201 + "\":\"Long\"}", "Long", "a" + std::string(200, 'a')},
      {"{\"" + a201 + "\":\"Long\",\"" + b31 + "\":\"Short\"}", "Long", "b" + std::string(30, 'b')},
  };
  for (const auto& row : cases) {
    const std::string text = R"({"t":)" + row.object + R"(,"k":)" + row.object + "}";
    SCOPED_TRACE(text);
    const auto [view, tree] = bothRoads<Keyed>(text);
    for (const auto& record : {view, tree}) {
      EXPECT_EQ(olderValue(record.title), row.title);
      EXPECT_EQ(olderValue(record.lastKey), row.lastKey);
    }
  }
}

TEST(OlderJsonValuesTest, ARepeatedKeyCountsWithItsLastValueInAnswersOfAnyLength) {
  // Past the length up to which a refused text is read through a tree.
  for (const std::size_t keys : {std::size_t{10}, std::size_t{20'000}}) {
    const std::string text = platform::testing::jsonObjectOfKeys(
        keys, R"(,"name":"first","first":"skipped","name":{"message":"last"},"count":[1],"count":null)");
    SCOPED_TRACE(text.size());
    auto decoded = decodeOlderAnswer<Entry>(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(olderValue(decoded->name), "last");
    EXPECT_FALSE(decoded->count);
  }
}

TEST(OlderJsonValuesTest, AnswersReadAsTheOlderReaderTookThem) {
  std::vector<std::string> lines;
  const auto previous =
      platform::Log::setSink([&](const platform::LogRecord& record) { lines.push_back(record.message); });
  const auto nested = [](int depth) { return std::string(depth - 1, '[') + "{}" + std::string(depth - 1, ']'); };
  EXPECT_TRUE(decodeOlderAnswer<Entry>(nested(32)));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(decodeOlderAnswer<Entry>(nested(33)));
  // Any top-level value: one that is no object holds no member.
  const auto fragment = decodeOlderAnswer<Entry>(R"("name")");
  ASSERT_TRUE(fragment);
  EXPECT_FALSE(fragment->name);
  EXPECT_FALSE(decodeOlderAnswer<Entry>(R"({"name": "hunter2)"));
  EXPECT_FALSE(decodeOlderAnswer<Entry>(""));
  platform::Log::setSink(previous);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

struct OlderLeaf {
  std::optional<OlderText> name;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
  }
};

struct CountedLeaves {
  std::size_t count = 0;
  void add(OlderObject<OlderLeaf>&&) { ++count; }
};

struct OlderInner {
  std::optional<OlderList<OlderObject<OlderLeaf>>> leaves;
  std::optional<OlderEach<OlderObject<OlderLeaf>, CountedLeaves>> each;
  std::optional<OlderTree> tree;
  std::optional<OlderArrayTree> arrayTree;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("leaves", r.leaves);
    f("each", r.each);
    f("tree", r.tree);
    f("arrayTree", r.arrayTree);
  }
};

struct OlderOuter {
  std::optional<OlderObject<OlderInner>> inner;
  std::optional<OlderList<OlderObject<OlderInner>>> inners;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("inner", r.inner);
    f("inners", r.inners);
  }
};

/// The elements made of every list and tree in `outer`.
std::size_t elementsOf(const OlderOuter& outer) {
  std::size_t count = 0;
  const auto add = [&](const OlderInner& inner) {
    count += inner.leaves ? inner.leaves->elements.size() : 0;
    count += inner.each ? inner.each->value.count : 0;
    count += inner.tree ? inner.tree->value.size() : 0;
    count += inner.arrayTree ? inner.arrayTree->value.size() : 0;
  };
  if (outer.inner) add(outer.inner->record);
  if (outer.inners) {
    for (const auto& inner : outer.inners->elements) add(inner.record);
  }
  return count;
}

TEST(OlderJsonValuesTest, WhatNestedListsMakeIsBoundedByTheirText) {
  // A list inside a record, and inside a record's record, of `count` items: an element that is no
  // object makes no record at any size; what the others make is read within the budget the text
  // gives, and past it the answer is refused as too large, saying so in the log.
  struct Row {
    const char* frame;  // "@" stands for the list
    const char* item;
    std::size_t cost;  // what an element takes of the heap; none for an element that makes nothing
  };
  constexpr std::size_t kLeaf = sizeof(OlderObject<OlderLeaf>);
  const Row rows[] = {
      {R"({"inner":{"leaves":@}})", "{}", kLeaf},
      {R"({"inner":{"leaves":@}})", "0", 0},
      {R"({"inners":[0,{},{"leaves":@}]})", "{}", kLeaf},
      {R"({"inners":[0,{},{"leaves":@}]})", "0", 0},
      {R"({"inners":{"each":@}})", "0", 0},
      {R"({"inner":{"tree":@}})", "{}", sizeof(nlohmann::json) + sizeof(nlohmann::json::object_t)},
      {R"({"inners":[{"tree":@}]})", "[0]", 2 * sizeof(nlohmann::json) + sizeof(nlohmann::json::array_t)},
      {R"({"inner":{"arrayTree":@}})", "{}", sizeof(nlohmann::json) + sizeof(nlohmann::json::object_t)},
  };
  std::vector<std::string> logged;
  const auto previous = platform::Log::setSink([&](const platform::LogRecord& r) { logged.push_back(r.message); });
  for (const auto& row : rows) {
    const std::string item = row.item;
    // Where the elements' cost passes the budget (the frame's few bytes aside); for the elements
    // that make nothing, where a record's would.
    const std::size_t cost = row.cost ? row.cost : kLeaf;
    const std::size_t limit = platform::testing::elementsPastBudget(cost, item.size());
    for (const std::size_t count : {limit / 4, limit * 2}) {
      const std::string text = platform::testing::withListOf(row.frame, item, count);
      SCOPED_TRACE(std::string(row.frame) + " " + item + " x" + std::to_string(count));
      logged.clear();
      const auto decoded = decodeOlderAnswer<OlderOuter>(text);
      if (row.cost && count > limit) {
        EXPECT_FALSE(decoded);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("The answer was refused: a text of " + std::to_string(text.size()) +
                                 " bytes whose records would take more than"),
                  std::string::npos)
            << logged[0];
        continue;
      }
      ASSERT_TRUE(decoded);
      EXPECT_EQ(elementsOf(*decoded), row.cost ? count : 0);
      // The tree's road makes the same.
      auto tree = platform::decodeJson<OlderObject<OlderOuter>>(platform::parseJson(text).value());
      ASSERT_TRUE(tree);
      EXPECT_EQ(elementsOf(tree.value().record), row.cost ? count : 0);
    }
  }
  platform::Log::setSink(previous);
}

/// A model a list keeps of each element, as the app's lists keep theirs: what it takes is told to nobody.
struct KeptModel {
  std::optional<std::string> name;
  char details[480] = {};
};

struct KeptModels {
  std::vector<std::shared_ptr<KeptModel>> models;
  void add(OlderObject<OlderLeaf>&& leaf) {
    auto model = std::make_shared<KeptModel>();
    model->name = olderValue(leaf.record.name);
    models.push_back(std::move(model));
  }
};

struct KeptAnswer {
  std::optional<OlderEach<OlderObject<OlderLeaf>, KeptModels>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

// The models an older list keeps are counted with the rest of the reading: read while they fit what
// the text allows, refused past it, and what the reading holds at its peak stays within that,
// whether read or refused.
TEST(OlderJsonValuesTest, TheModelsAListKeepsAreCountedWithItsReading) {
  std::vector<std::string> logged;
  const auto previous = platform::Log::setSink([&](const platform::LogRecord& r) { logged.push_back(r.message); });
  bool counted = false;
  for (const std::size_t count : {std::size_t{16}, std::size_t{64}, std::size_t{4096}, std::size_t{65536}}) {
    const std::string text = platform::testing::withListOf(R"({"results":@})", R"({"name":"n"})", count);
    SCOPED_TRACE(count);
    logged.clear();
    std::optional<KeptAnswer> decoded;
    std::optional<std::size_t> peak;
    {
      platform::testing::HeapPeak heap;
      decoded = decodeOlderAnswer<KeptAnswer>(text);
      peak = heap.peak();
    }
    if (count <= 64) {
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->results->value.models.size(), count);
    } else {
      EXPECT_FALSE(decoded);
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_NE(logged[0].find("whose records would take more than"), std::string::npos) << logged[0];
    }
    if (!peak) continue;
    counted = true;
    EXPECT_LE(*peak, platform::json_detail::recordBudget(text.size()) + 2 * text.size() + (std::size_t{16} << 10));
  }
  platform::Log::setSink(previous);
  if (!counted) GTEST_SKIP() << "this build cannot count the heap";
}

}  // namespace
}  // namespace brenvold
