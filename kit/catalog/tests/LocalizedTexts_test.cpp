// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/catalog/LocalizedTexts.h"
#include "kit/catalog/Version.h"
#include "platform/testing/HeapPeak.h"

namespace brenvoldkit {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Checks LocalizedTexts, a map from language key to text that iterates in key order, by holding it
// against std::map and by decoding it from JSON. Most decoding tests take two roads, straight from
// the text and through a parsed tree, and require equal results from both. entriesOf() copies
// either kind of map into a list of pairs, so that a comparison covers the order as well as the
// contents. The remaining tests measure the heap that reading takes and check that copies are
// independent.
template <class M>
Entries entriesOf(const M& texts) {
  Entries out;
  for (const auto& [key, text] : texts) out.emplace_back(key, text);
  return out;
}

TEST(LocalizedTextsTest, BehavesLikeAMapOfTexts) {
  // Each step runs on the texts and on a std::map; both must then hold the same entries in the same order.
  using Step = std::pair<const char*, std::function<void(LocalizedTexts&, std::map<std::string, std::string>&)>>;
  // The steps build on each other, so their order matters: "cs" must have been added before it can
  // be erased. At the end the entries are ar "D!", de_DE "E", en_US "A" and fr with an empty text.
  const std::vector<Step> steps{
      {"list constructor keeps the first of a repeated key",
       [](auto& t, auto& m) {
         // The list gives en_US twice, and "A" stays. Decoding JSON follows the opposite rule and
         // keeps the last.
         t = {{"en_US", "A"}, {"de_DE", "B"}, {"en_US", "C"}};
         m = {{"en_US", "A"}, {"de_DE", "B"}, {"en_US", "C"}};
       }},
      {"insert before the first key",
       [](auto& t, auto& m) {
         EXPECT_TRUE(t.insert({"ar", "D"}).second && m.insert({"ar", "D"}).second);
       }},
      {"insert of a present key changes nothing",
       [](auto& t, auto& m) {
         EXPECT_FALSE(t.insert({"de_DE", "X"}).second || m.insert({"de_DE", "X"}).second);
       }},
      {"insert_or_assign replaces",
       [](auto& t, auto& m) { t.insert_or_assign("de_DE", "E"), m.insert_or_assign("de_DE", "E"); }},
      {"insert_or_assign adds in the middle",
       [](auto& t, auto& m) { t.insert_or_assign("cs", "F"), m.insert_or_assign("cs", "F"); }},
      {"insert_or_assign adds an empty text",
       [](auto& t, auto& m) { t.insert_or_assign("fr", ""), m.insert_or_assign("fr", ""); }},
      {"insert_or_assign makes a text longer",
       [](auto& t, auto& m) { t.insert_or_assign("ar", "D!"), m.insert_or_assign("ar", "D!"); }},
      {"erase", [](auto& t, auto& m) { EXPECT_EQ(t.erase("cs"), m.erase("cs")); }},
      {"erase of a missing key", [](auto& t, auto& m) { EXPECT_EQ(t.erase("xx"), m.erase("xx")); }},
  };
  LocalizedTexts texts;
  std::map<std::string, std::string> map;
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step(texts, map);
    EXPECT_EQ(entriesOf(texts), entriesOf(map));
    EXPECT_EQ(texts.size(), map.size());
  }
  EXPECT_EQ(texts.at("en_US"), "A");
  EXPECT_EQ(texts.find("en_US")->second, "A");
  EXPECT_TRUE(texts.contains("fr"));
  // "en" is only the beginning of the present key "en_US"; a search must match whole keys.
  EXPECT_EQ(texts.find("en"), texts.end());
  EXPECT_THROW((void)texts.at("en"), std::out_of_range);
}

TEST(LocalizedTextsTest, BothDecodingRoadsSortTextsAndKeepTheLastOfARepeatedKey) {
  // The keys are out of order and en_US comes twice, so the result must be de_DE "A", then en_US
  // "C".
  const std::string text = R"({"name":{"en_US":"B","de_DE":"A","en_US":"C"},"keywords":{}})";
  auto fromText = platform::decodeJsonText<Version>(text);
  auto fromTree = platform::decodeJson<Version>(platform::parseJson(text).value());
  ASSERT_TRUE(fromText.ok() && fromTree.ok());
  EXPECT_TRUE(fromText.value() == fromTree.value());
  EXPECT_EQ(entriesOf(*fromText.value().name), (Entries{{"de_DE", "A"}, {"en_US", "C"}}));
  EXPECT_TRUE(fromText.value().keywords && fromText.value().keywords->empty());
  // Written in key order, as a map of texts was written.
  EXPECT_EQ(platform::encodeJson(*fromText.value().name).dump(), R"({"de_DE":"A","en_US":"C"})");

  // One input has a number where a text belongs, the other a list in place of the object. Both
  // roads have to fail with the same error, so that it does not matter to a caller which one was
  // taken.
  for (const char* failing : {R"({"name":{"de_DE":"A","en_US":5}})", R"({"name":["de_DE"]})"}) {
    SCOPED_TRACE(failing);
    auto viaText = platform::decodeJsonText<Version>(failing);
    auto viaTree = platform::decodeJson<Version>(platform::parseJson(failing).value());
    ASSERT_FALSE(viaText.ok() || viaTree.ok());
    EXPECT_EQ(viaText.error(), viaTree.error());
  }
}

TEST(LocalizedTextsTest, KeysWithEscapesKeepTheirTextsOnBothRoads) {
  // Few in key order (gathered in one walk), many in key order, and out of order.
  std::string many;
  Entries manyEntries;
  // Twelve entries, "ka" to "kl", already in key order, each with one escaped letter in its key.
  for (char letter = 'a'; letter <= 'l'; ++letter) {
    char escaped[8];
    // For 'a' this writes a backslash followed by u0061: six characters and the terminator, which
    // fit in the eight bytes.
    std::snprintf(escaped, sizeof escaped, "\\u%04x", letter);
    many += std::string(many.empty() ? "" : ",") + "\"k" + escaped + "\":\"" + letter + "\"";
    manyEntries.emplace_back(std::string("k") + letter, std::string(1, letter));
  }
  // The expected entries hold the unescaped keys in key order. The second case gives its keys the
  // other way round, so they have to be sorted while each keeps its own text.
  const struct {
    std::string names;
    Entries entries;
  } cases[] = {
      {R"({"d\u0065":"x","e\u006e":"y\n","f\"r":"z"})", {{"de", "x"}, {"en", "y\n"}, {"f\"r", "z"}}},
      {R"({"f\"r":"z","d\u0065":"x"})", {{"de", "x"}, {"f\"r", "z"}}},
      {"{" + many + "}", manyEntries},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    const std::string text = R"({"name":)" + c.names + "}";
    auto fromText = platform::decodeJsonText<Version>(text);
    auto fromTree = platform::decodeJson<Version>(platform::parseJsonTree(text).value());
    ASSERT_TRUE(fromText.ok() && fromTree.ok());
    EXPECT_TRUE(fromText.value() == fromTree.value());
    EXPECT_EQ(entriesOf(*fromText.value().name), c.entries);
  }
}

TEST(LocalizedTextsTest, TextsOfEveryLengthRoundTripThroughBothRoads) {
  // Keys and texts share one block: empty ones, long ones and ones of every length modulo the
  // block's word size must each come back whole.
  const std::string longText(300, 'x');
  // The 300 characters and the empty key mark the extremes of length. The null changelog must come
  // back as no value, while the empty keywords object stays an empty map.
  const std::string text = R"({"descriptions":{"":"","a":"","b":"1","cc":"22","ddd":"333","de_DE":"Bäume"},)"
                           R"("name":{"en_US":")" +
                           longText + R"("},"keywords":{},"changelog":null})";
  auto fromText = platform::decodeJsonText<Version>(text);
  auto fromTree = platform::decodeJson<Version>(platform::parseJson(text).value());
  ASSERT_TRUE(fromText.ok() && fromTree.ok());
  EXPECT_TRUE(fromText.value() == fromTree.value());
  const auto& version = fromText.value();
  EXPECT_EQ(entriesOf(*version.descriptions),
            (Entries{{"", ""}, {"a", ""}, {"b", "1"}, {"cc", "22"}, {"ddd", "333"}, {"de_DE", "Bäume"}}));
  EXPECT_EQ(version.name->at("en_US"), longText);
  EXPECT_TRUE(version.keywords && version.keywords->empty());
  EXPECT_FALSE(version.changelog.has_value());
  // The absent changelog is not written, the empty keywords map is, and the umlaut is written as
  // it is, without an escape.
  EXPECT_EQ(platform::encodeJson(version).dump(),
            R"({"descriptions":{"":"","a":"","b":"1","cc":"22","ddd":"333","de_DE":"Bäume"},"name":{"en_US":")" +
                longText + R"("},"keywords":{}})");
}

TEST(LocalizedTextsTest, AnyNumberOfTextsInKeyOrderIsReadWhole) {
  // Few texts in key order are gathered in one walk; more are read in a second one.
  for (int count : {0, 1, 7, 8, 9, 20}) {
    SCOPED_TRACE(count);
    std::string text = R"({"name":{)";
    Entries expected;
    // Entry n has a text of n letters, so the first is empty and lengths differ within one map.
    // With 20 entries the last key is "kt", so the keys stay in ascending order.
    for (int n = 0; n < count; ++n) {
      const std::string key = "k" + std::string(1, static_cast<char>('a' + n));
      text += (n ? "," : "") + ("\"" + key + "\":\"" + std::string(static_cast<std::size_t>(n), 't') + "\"");
      expected.emplace_back(key, std::string(static_cast<std::size_t>(n), 't'));
    }
    text += "}}";
    auto fromText = platform::decodeJsonText<Version>(text);
    auto fromTree = platform::decodeJson<Version>(platform::parseJson(text).value());
    ASSERT_TRUE(fromText.ok() && fromTree.ok());
    EXPECT_TRUE(fromText.value() == fromTree.value());
    EXPECT_EQ(entriesOf(*fromText.value().name), expected);
  }
}

/// The bytes reading `text` asks of the heap in all, freed or not; none where the build cannot count.
std::optional<std::size_t> takenByReading(const std::string& text) {
  // Counting starts here, after the caller has built the input, so the input's own memory is not
  // part of the result.
  const platform::testing::HeapPeak heap;
  const auto read = platform::decodeJsonText<LocalizedTexts>(text);
  EXPECT_TRUE(read.ok());
  return heap.taken();
}

// A map of texts read from an answer costs its size whatever order its keys came in: four times the
// keys ask at most about four times the heap, in key order, against it and shuffled.
TEST(LocalizedTextsTest, ReadingTextsInAnyKeyOrderTakesHeapInProportionToThem) {
  // Without this skip both measurements would fall back to 0 on such a build, and the comparison
  // would hold without having checked anything.
  if (!platform::testing::HeapPeak().taken()) GTEST_SKIP() << "this build cannot count the heap";
  // Order 1 leaves the keys ascending, -1 reverses them and 0 shuffles them.
  const auto keys = [](std::size_t count, int order) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < count; ++at) {
      char key[32];
      // The zero padding makes text order equal number order: k000009 sorts before k000010.
      std::snprintf(key, sizeof key, "k%06zu", at);
      out.emplace_back(key);
    }
    if (order < 0) std::reverse(out.begin(), out.end());
    if (order == 0) {
      // A fixed shuffle, the same on each run. Swapping never loses or repeats a key, so the three
      // orders hold the same set. With 2000 keys, step 1 swaps places 1 and 1919, as 7919 % 2000
      // is 1919.
      for (std::size_t at = 0; at < count; ++at) std::swap(out[at], out[(at * 7919) % count]);
    }
    std::string text = "{";
    // A length of 1 means only the opening brace is there, so the first key gets no comma.
    for (const auto& key : out) text += (text.size() > 1 ? ",\"" : "\"") + key + "\":\"t\"";
    return text + "}";
  };
  for (const int order : {1, -1, 0}) {
    SCOPED_TRACE(order);
    const std::size_t few = takenByReading(keys(2000, order)).value_or(0);
    const std::size_t many = takenByReading(keys(8000, order)).value_or(0);
    // Four times the keys should ask for about four times the heap; the factor 5 leaves some room.
    // Cost that grew with the square of the count would come to about 16 times and fail.
    EXPECT_LE(many, 5 * few);
  }
}

TEST(LocalizedTextsTest, CopiesOwnTheirTexts) {
  LocalizedTexts texts{{"de_DE", "Hallo"}, {"en_US", "Hello"}};
  LocalizedTexts copy = texts;
  // Replacing and erasing in the original after the copy was made must not show in the copy.
  texts.insert_or_assign("de_DE", "Servus");
  texts.erase("en_US");
  EXPECT_EQ(entriesOf(copy), (Entries{{"de_DE", "Hallo"}, {"en_US", "Hello"}}));
  EXPECT_EQ(entriesOf(texts), (Entries{{"de_DE", "Servus"}}));
  // Assigns the texts to themselves: both entries must survive, so the assignment may not give up
  // its own contents before it has read the source.
  copy = std::as_const(copy);
  EXPECT_EQ(copy.size(), 2u);
  // An entry taken from the texts themselves stays whole while their block is made anew.
  texts.insert({texts.begin()->second, texts.begin()->first});
  // The new entry has key and text exchanged. "Servus" comes first because an upper-case S sorts
  // before a lower-case d.
  EXPECT_EQ(entriesOf(texts), (Entries{{"Servus", "de_DE"}, {"de_DE", "Servus"}}));
  // Assigning empty texts must drop the old entries and leave a valid empty range, with begin()
  // equal to end().
  copy = LocalizedTexts{};
  EXPECT_TRUE(copy.empty() && copy.begin() == copy.end());
}

}  // namespace
}  // namespace brenvoldkit
