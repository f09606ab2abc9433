// SPDX-License-Identifier: Apache-2.0
// The view of JSON text against the library parser's tree: numbers of every range read as the tree
// reads them whatever the text's length, and strings with escapes resolved only when asked for.

#include "platform/foundation/JsonView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"
#include "platform/testing/HeapPeak.h"

namespace platform {
namespace {

struct NumberRecord {
  double n = 0;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("n", r.n);
  }
};

struct Named {
  std::string name;
  std::vector<std::string> tags;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("tags", r.tags);
  }
};

/// `{"n":number}`, or with a string in front that nothing reads, long enough that a refused text is
/// no longer read through the tree.
std::string numberText(const std::string& number, bool padded) {
  const std::string pad = padded ? R"("pad":")" + std::string(kTreeDecodedTextBytes, 'x') + R"(",)" : "";
  return "{" + pad + R"("n":)" + number + "}";
}

TEST(JsonViewTest, WholeNumbersOfEveryRangeReadAsTheTreeReadsThemAtAnyLength) {
  using Type = Json::value_t;
  struct Case {
    std::string number;
    Type type;  // as the library's parser reads it; discarded: refused
    double value;
  };
  const std::string beyondDoubles = "1" + std::string(309, '0');
  const Case cases[] = {
      {"0", Type::number_unsigned, 0},
      {"-0", Type::number_integer, 0},
      {"-0.0", Type::number_float, -0.0},
      {"9223372036854775807", Type::number_unsigned, 9223372036854775807.0},
      {"9223372036854775808", Type::number_unsigned, 9223372036854775808.0},
      {"18446744073709551615", Type::number_unsigned, 18446744073709551615.0},
      {"-9223372036854775808", Type::number_integer, -9223372036854775808.0},
      // Beyond 64 bits: a double, also when a digit more would still fit a double's precision.
      {"18446744073709551616", Type::number_float, 18446744073709551616.0},
      {"-9223372036854775809", Type::number_float, -9223372036854775809.0},
      {"123456789012345678901234567890", Type::number_float, 123456789012345678901234567890.0},
      {"-123456789012345678901234567890", Type::number_float, -123456789012345678901234567890.0},
      {"1" + std::string(308, '0'), Type::number_float, 1e308},
      {"1e-400", Type::number_float, 0},
      // Beyond a double's range: refused on both roads.
      {beyondDoubles, Type::discarded, 0},
      {"-" + beyondDoubles, Type::discarded, 0},
      {"1e400", Type::discarded, 0},
      {"-1e400", Type::discarded, 0},
  };
  for (const auto& c : cases) {
    for (const bool padded : {false, true}) {
      const std::string text = numberText(c.number, padded);
      SCOPED_TRACE(c.number + (padded ? " padded" : ""));
      const bool refused = c.type == Type::discarded;
      // The tree: the library's parser as it is.
      auto tree = parseJsonTree(text);
      ASSERT_EQ(tree.ok(), !refused);
      // The view, as a tree and as a record.
      auto view = parseJson(text);
      auto record = decodeJsonText<NumberRecord>(text);
      bool viewTakes = false;
      (void)withJsonView(text, {}, [&](const JsonView&) { viewTakes = true; });
      EXPECT_EQ(viewTakes, !refused);
      ASSERT_EQ(view.ok(), !refused);
      ASSERT_EQ(record.ok(), !refused);
      if (refused) continue;
      for (const Json& n : {tree.value()["n"], view.value()["n"]}) {
        EXPECT_EQ(n.type(), c.type);
        EXPECT_EQ(n.get<double>(), c.value);
        EXPECT_EQ(std::signbit(n.get<double>()), std::signbit(c.value));
      }
      EXPECT_EQ(record.value().n, c.value);
    }
  }
}

TEST(JsonViewTest, StringsWithEscapesReadRightWhenAskedForAfterOthersPassed) {
  const char* text = R"(["a\"b", "\\", "\\\"", "plain", "\u00e9\n\ud83d\ude00", "x\\\\\"y\/"])";
  const std::vector<std::string> values{"a\"b", "\\", "\\\"", "plain", "\xC3\xA9\n\xF0\x9F\x98\x80", "x\\\\\"y/"};
  ASSERT_TRUE(withJsonView(text, {}, [&](const JsonView& root) {
    // Every element kept as a view, asked for only when the walk is over, and asked again.
    std::vector<JsonView> elements;
    JsonElementCursor cursor(root);
    for (JsonView element; cursor.next(element);) elements.push_back(element);
    ASSERT_EQ(elements.size(), values.size());
    for (int round = 0; round < 2; ++round) {
      for (std::size_t at = 0; at < values.size(); ++at) EXPECT_EQ(elements[at].string(), values[at]);
    }
  }));
}

TEST(JsonViewTest, ALaidOutTextReadsAlikeWhateverItsRunsOfBlanks) {
  // Runs of spaces shorter and longer than eight, ended by other blanks, by a value, or by the text's end.
  for (std::size_t run = 0; run <= 17; ++run) {
    SCOPED_TRACE(run);
    const std::string spaces(run, ' ');
    const std::string text = "{\n" + spaces + "\"name\"" + spaces + ":\t" + spaces + "\"n\"," + spaces + "\r\n" +
                             spaces + "\"tags\": [" + spaces + "\"a\"" + spaces + "," + spaces + "\" b \"" + spaces +
                             "]" + spaces + "}" + spaces + "\n" + spaces;
    Named named;
    ASSERT_TRUE(withJsonView(text, {}, [&](const JsonView& root) {
      JsonMemberCursor members(root);
      std::string_view key;
      JsonView value;
      while (members.next(key, value)) {
        if (key == "name") named.name = value.string();
        if (key != "tags") continue;
        JsonElementCursor tags(value);
        for (JsonView tag; tags.next(tag);) named.tags.emplace_back(tag.string());
      }
    }));
    EXPECT_EQ(named.name, "n");
    EXPECT_EQ(named.tags, (std::vector<std::string>{"a", " b "}));
    EXPECT_FALSE(withJsonView(text + "x", {}, [](const JsonView&) {}));
  }
}

TEST(JsonViewTest, AStringReadsAlikeWhereverItsEndEscapeOrControlByteFallsInAWord) {
  // What ends, escapes or breaks a string at every place in a word of eight, and past one.
  for (std::size_t lead = 0; lead <= 17; ++lead) {
    SCOPED_TRACE(lead);
    const std::string plain(lead, 'a');
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows{
        {plain, plain},
        {plain + R"(\"x)", plain + "\"x"},
        {plain + "\xE2\x82\xAC\\u00e9x", plain + "\xE2\x82\xAC\xC3\xA9x"},
        {plain + "\x01x", std::nullopt},
        {plain + "\x1fx", std::nullopt},
    };
    for (const auto& [inside, read] : rows) {
      std::optional<std::string> seen;
      const bool valid = withJsonView("[\"" + inside + "\", 1]", {}, [&](const JsonView& root) {
        JsonElementCursor elements(root);
        JsonView first;
        if (elements.next(first)) seen = std::string(first.string());
      });
      EXPECT_EQ(valid, read.has_value());
      if (read) EXPECT_EQ(seen, read);
    }
  }
}

TEST(JsonViewTest, KeysWithEscapesMatchTheirFieldsAndStayForTheWholeReading) {
  // Records find their fields by keys written with escapes; members nothing reads hold escapes too.
  const std::string record =
      R"({"n\u0061me":"x\ny","unread":"\n\t\u00e9","t\u0061gs":["\"","\\","plain"],"\u0074ags2":["\\\""]})";
  auto fromText = decodeJsonText<Named>(record);
  ASSERT_TRUE(fromText.ok());
  EXPECT_EQ(fromText.value().name, "x\ny");
  EXPECT_EQ(fromText.value().tags, (std::vector<std::string>{"\"", "\\", "plain"}));
  EXPECT_EQ(encodeJson(fromText.value()), encodeJson(decodeJson<Named>(parseJsonTree(record).value()).value()));

  // A key stays as it is while members of its value, one level down, are walked; a key read as a
  // view stays after the walk.
  const char* nested = R"({"a\nb":{"c\td":1,"e\\f":2},"g\"h":{"i\/j":3}})";
  ASSERT_TRUE(withJsonView(nested, {}, [](const JsonView& root) {
    std::vector<std::string> seen;
    std::string_view key;
    JsonView value;
    for (JsonMemberCursor members(root); members.next(key, value);) {
      const std::string outer(key);
      std::string_view inner;
      JsonView number;
      for (JsonMemberCursor values(value); values.next(inner, number);) seen.emplace_back(inner);
      EXPECT_EQ(key, outer);
      seen.push_back(outer);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"c\td", "e\\f", "a\nb", "i/j", "g\"h"}));

    // Every key's view stays as it was until the reading ends, however many keys were read after.
    std::vector<std::string_view> kept;
    for (JsonMemberCursor members(root); members.next(key, value);) {
      kept.push_back(key);
      std::string_view inner;
      JsonView number;
      for (JsonMemberCursor values(value); values.next(inner, number);) kept.push_back(inner);
    }
    EXPECT_EQ(kept, (std::vector<std::string_view>{"a\nb", "c\td", "e\\f", "g\"h", "i/j"}));

    std::vector<JsonView> keys;
    JsonView keyView;
    for (JsonMemberCursor members(root); members.next(keyView, value);) keys.push_back(keyView);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].string(), "a\nb");
    EXPECT_EQ(keys[1].string(), "g\"h");
  }));
}

TEST(JsonViewTest, StringsAndKeysWithEscapesTakeNoMoreThanTheirText) {
  // A record among a hundred thousand members it does not know, each key and value with escapes:
  // the keys are matched and passed (each resolved once, in the place of its text, and valid for
  // the whole reading), the values passed unread.
  std::string text = R"({"name":"x\ny","tags":["a\tb"])";
  for (int at = 0; at < 100'000; ++at) text += R"(,"\u0075)" + std::to_string(at) + R"(":"\n\t")";
  text += "}";
  std::optional<std::size_t> peak;
  {
    testing::HeapPeak heap;
    auto decoded = decodeJsonText<Named>(text);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().name, "x\ny");
    EXPECT_EQ(decoded.value().tags, std::vector<std::string>{"a\tb"});
    peak = heap.peak();
  }
  if (!peak) GTEST_SKIP() << "the heap is counted under a sanitizer only";
  // The text is 1.9 MB; a string of each key, or of each value, would take several.
  EXPECT_LT(*peak, text.size() + (std::size_t{64} << 10));
}

}  // namespace
}  // namespace platform
