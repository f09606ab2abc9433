// SPDX-License-Identifier: Apache-2.0
#include "app/support/JsonHelper.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "app/support/OrderedDictionary.h"
#include "platform/foundation/Log.h"

namespace brenvold {
namespace {

using nlohmann::json;

// The tests below look these members up by key, and several tables read the same one, so changing
// a value here changes what more than one test expects. Among them are text that only begins with
// a number, one large number as both number and text, and a date the calendar lacks. The key
// "missing" must stay out, because the tests use it for an absent member.
const json kFixture = json::parse(R"({
  "amp": "A &amp; B &amp; C", "num": 42, "frac": 3.5, "yes": true, "no": false, "null": null,
  "msg": {"message": "M &amp; N"}, "nomsg": {"message": 5}, "arr": [1, 2], "obj": {"a": 1},
  "x": "X", "lx": "x", "truetext": "true", "two": 2, "empty": "", "letters": "3.5abc",
  "blank12": "  12abc", "big": 5000000000, "bigtext": "5000000000", "neg": "-7", "exp": "1.5e2x",
  "date": "2024-03-05T14:07:09.123Z", "dateonly": "2024-03-05", "badday": "2024-02-30T00:00:00.000Z"
})");

TEST(JsonHelperTest, StringConversions) {
  // Entities are replaced in a member's own text but not in text taken from an object's "message",
  // so "amp" loses its entities and "msg" keeps them. True reads as "1", and a "message" that is a
  // number gives nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"amp", "A & B & C"},  {"num", "42"},          {"frac", "3.5"},
      {"yes", "1"},          {"msg", "M &amp; N"},   {"nomsg", std::nullopt},
      {"arr", std::nullopt}, {"null", std::nullopt}, {"missing", std::nullopt},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(JsonHelper::getStringFromJson(kFixture, key), expected) << key;
  EXPECT_EQ(JsonHelper::getStringFromJson(json(), "amp"), std::nullopt) << "no object";
  EXPECT_EQ(JsonHelper::getStringFromJson(json::array({1}), "amp"), std::nullopt);

  json localized = json::parse(R"({"t": {"de": "Hallo", "en": "Hello"}, "s": "a &amp; b", "e": {}, "n": 1})");
  // The json type keeps object keys sorted, so the first text is the one under the smallest key,
  // here "de", whatever language a user prefers.
  EXPECT_EQ(JsonHelper::getFirstLocalizedStringFromJson(localized, "t"), "Hallo");
  EXPECT_EQ(JsonHelper::getFirstLocalizedStringFromJson(localized, "s"), "a & b");
  EXPECT_EQ(JsonHelper::getFirstLocalizedStringFromJson(localized, "e"), std::nullopt);
  EXPECT_EQ(JsonHelper::getFirstLocalizedStringFromJson(localized, "n"), std::nullopt);
}

TEST(JsonHelperTest, AmpersandEntitiesAreReplacedOnce) {
  // A replaced ampersand is not scanned again: "&amp;amp;" becomes "&amp;" and stops there, though
  // the result spells an entity itself. "&am" checks an entity cut short by the end of the text.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},       {"&amp;", "&"},     {"&amp;amp;", "&amp;"}, {"a&amp;&amp;b", "a&&b"},
      {"&am", "&am"}, {"x &amp;", "x &"}, {"&&amp;;", "&&;"},     {"no entity", "no entity"},
  };
  for (const auto& [text, replaced] : cases) EXPECT_EQ(JsonHelper::replacingAmpersandEntities(text), replaced) << text;
  // A long text of entities: each byte moves once.
  std::string many;
  for (int at = 0; at < 1'000'000; ++at) many += "&amp;";
  EXPECT_EQ(JsonHelper::replacingAmpersandEntities(std::move(many)), std::string(1'000'000, '&'));
}

TEST(JsonHelperTest, LocalizedStringFallsBackToDevelopmentRegionThenKey) {
  json localization = json::parse(R"({"de": {"greeting": "Hallo"}, "en": {"greeting": "Hello", "bye": "Bye"}})");
  json item = json::parse(R"({"title": "greeting", "other": "bye", "none": "unknown.key"})");
  // The regions set here are kept between calls and steer the lookups that follow: "greeting" is
  // found under "de", while "bye" is only under "en".
  JsonHelper::setLocalization("de", "en");
  EXPECT_EQ(JsonHelper::getLocalizedStringFromJson(item, "title", localization), "Hallo");
  EXPECT_EQ(JsonHelper::getLocalizedStringFromJson(item, "other", localization), "Bye");
  EXPECT_EQ(JsonHelper::getLocalizedStringFromJson(item, "none", localization), "unknown.key");
  EXPECT_EQ(JsonHelper::getLocalizedStringFromJson(item, "missing", localization), std::nullopt);
  // Clears the shared regions so later tests don't inherit them. With none set, the same lookup
  // returns the key itself.
  JsonHelper::setLocalization(std::nullopt, std::nullopt);
  EXPECT_EQ(JsonHelper::getLocalizedStringFromJson(item, "title", localization), "greeting");
}

TEST(JsonHelperTest, KindGetters) {
  EXPECT_EQ(JsonHelper::getDictionaryFromJson(kFixture, "obj"), json::parse(R"({"a": 1})"));
  EXPECT_EQ(JsonHelper::getDictionaryFromJson(kFixture, "arr"), std::nullopt);
  EXPECT_EQ(JsonHelper::getArrayFromJson(kFixture, "arr"), json::parse("[1, 2]"));
  // A value that is no array is wrapped as the single element of a new one, unconverted, so its
  // entities stay. Null is wrapped too; only an absent member gives nothing.
  EXPECT_EQ(JsonHelper::getArrayFromJson(kFixture, "amp"), json::array({"A &amp; B &amp; C"}));
  EXPECT_EQ(JsonHelper::getArrayFromJson(kFixture, "null"), json::array({nullptr}));
  EXPECT_EQ(JsonHelper::getArrayFromJson(kFixture, "missing"), std::nullopt);
  EXPECT_EQ(JsonHelper::getNumberFromJson(kFixture, "num"), json(42));
  EXPECT_EQ(JsonHelper::getNumberFromJson(kFixture, "yes"), json(true));
  // "neg" holds the text "-7", which this getter refuses although getIntFromJson reads it as -7.
  EXPECT_EQ(JsonHelper::getNumberFromJson(kFixture, "neg"), std::nullopt);
}

TEST(JsonHelperTest, NumberConversions) {
  // Text is read up to the first character that can't continue the number. For "1.5e2x" the
  // integer getters stop at the point and give 1, while the float getter takes the exponent and
  // gives 150. A large number in text is held to the 32-bit limit even by getLongFromJson, whereas
  // the same value as a JSON number comes back whole.
  const std::tuple<const char*, std::int32_t, std::int64_t, float> cases[] = {
      {"num", 42, 42, 42.0f},
      {"frac", 3, 3, 3.5f},
      {"yes", 1, 1, 1.0f},
      {"blank12", 12, 12, 12.0f},
      {"letters", 3, 3, 3.5f},
      {"big", 2147483647, 5000000000LL, 5e9f},
      {"bigtext", 2147483647, 2147483647, 5e9f},
      {"neg", -7, -7, -7.0f},
      {"exp", 1, 1, 150.0f},
      {"empty", 0, 0, 0.0f},
      {"arr", 0, 0, 0.0f},
      {"null", 0, 0, 0.0f},
      {"missing", 0, 0, 0.0f},
  };
  for (const auto& [key, asInt, asLong, asFloat] : cases) {
    EXPECT_EQ(JsonHelper::getIntFromJson(kFixture, key), asInt) << key;
    EXPECT_EQ(JsonHelper::getLongFromJson(kFixture, key), asLong) << key;
    EXPECT_EQ(JsonHelper::getFloatFromJson(kFixture, key), asFloat) << key;
  }
  // Beyond the range: the nearest limit, never a wrapped value.
  json huge = json::parse(R"({"d": 1e300, "s": "-99999999999", "neg": -5000000000, "u": 18446744073709551615})");
  EXPECT_EQ(JsonHelper::getIntFromJson(huge, "d"), 2147483647);
  // The smallest int is written as a subtraction because 2147483648 doesn't fit an int, so
  // negating that literal would give a wider type.
  EXPECT_EQ(JsonHelper::getIntFromJson(huge, "s"), -2147483647 - 1);
  EXPECT_EQ(JsonHelper::getIntFromJson(huge, "neg"), -2147483647 - 1);
  EXPECT_EQ(JsonHelper::getLongFromJson(huge, "neg"), -5000000000LL);
  EXPECT_EQ(JsonHelper::getIntFromJson(huge, "u"), 2147483647);
  EXPECT_EQ(JsonHelper::getLongFromJson(huge, "u"), std::numeric_limits<std::int64_t>::max());
}

TEST(JsonHelperTest, BoolAndDoubleDefaults) {
  const std::pair<const char*, bool> bools[] = {{"x", true},   {"lx", false}, {"truetext", false},
                                                {"two", true}, {"no", false}, {"yes", true}};
  for (const auto& [key, expected] : bools) {
    // The default passed is the opposite of the expected answer, so a getter that merely returned
    // its default would fail.
    EXPECT_EQ(JsonHelper::getBoolFromJson(kFixture, key, !expected), expected) << key;
  }
  // These members have no truth value of their own, so the result must follow the default both
  // ways.
  for (const char* key : {"missing", "null", "arr", "obj"}) {
    EXPECT_TRUE(JsonHelper::getBoolFromJson(kFixture, key, true)) << key;
    EXPECT_FALSE(JsonHelper::getBoolFromJson(kFixture, key, false)) << key;
  }
  EXPECT_EQ(JsonHelper::getDoubleFromJson(kFixture, "empty", 9.0), 9.0);
  EXPECT_EQ(JsonHelper::getDoubleFromJson(kFixture, "letters", 9.0), 3.5);
  EXPECT_EQ(JsonHelper::getDoubleFromJson(kFixture, "arr", 9.0), 9.0);
  EXPECT_EQ(JsonHelper::getDoubleFromJson(kFixture, "lx", 9.0), 0.0) << "a text without a number reads as 0";
  EXPECT_EQ(JsonHelper::getDoubleFromJson(kFixture, "frac", 9.0), 3.5);
}

TEST(JsonHelperTest, DatesInTheSharedFormat) {
  auto date = JsonHelper::getDateFromJson(kFixture, "date");
  // Stops the test here if nothing was read, since the optional is dereferenced below.
  ASSERT_TRUE(date);
  using namespace std::chrono;
  auto expected = sys_days{2024y / March / 5} + 14h + 7min + 9s + 123ms;
  EXPECT_EQ(*date, expected);
  EXPECT_EQ(JsonHelper::getDateFromJson(kFixture, "dateonly"), std::nullopt);
  // February 30 is refused rather than carried over into March.
  EXPECT_EQ(JsonHelper::getDateFromJson(kFixture, "badday"), std::nullopt);
  EXPECT_EQ(JsonHelper::getDateFromJson(kFixture, "num"), std::nullopt);

  json out = json::object();
  JsonHelper::setDateInJson(out, *date, "when");
  // An empty date adds no member, not even a null, so "when" stands alone in the result.
  JsonHelper::setDateInJson(out, std::nullopt, "never");
  EXPECT_EQ(out, json::parse(R"({"when": "2024-03-05T14:07:09.123Z"})"));
  EXPECT_EQ(JsonHelper::formatDate(sys_days{1999y / December / 31} + 5ms), "1999-12-31T00:00:00.005Z");
}

// Collects the messages logged during each test, so that a test can check both a refusal and what
// was logged for it.
class JsonConveniencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, so it must be replaced before the fixture is destroyed;
    // TearDown puts back the one returned here.
    previous = platform::Log::setSink([this](const platform::LogRecord& r) { lines.push_back(r.message); });
  }
  void TearDown() override { platform::Log::setSink(previous); }

  // The innermost array is empty and counts as a level: a depth of 2 gives "[[]]".
  static std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

  platform::Log::Sink previous;
  std::vector<std::string> lines;
};

TEST_F(JsonConveniencesTest, WritesWithinTheDepthLimit) {
  EXPECT_EQ(JSONRepresentation(json::parse(R"({"b": [1, true, null], "a": "x"})")), R"({"a":"x","b":[1,true,null]})");
  EXPECT_EQ(JSONHumanReadableRepresentation(json::parse("[1]")), "[\n  1\n]");
  EXPECT_EQ(JSONRepresentation(json::parse(nested(32))).value_or(""), nested(32));
  EXPECT_TRUE(lines.empty());

  json deep = json::array();
  // The empty array is already one level, so 32 wraps make 33, one past the depth accepted above.
  for (int i = 0; i < 32; ++i) deep = json::array({deep});
  EXPECT_EQ(JSONRepresentation(deep), std::nullopt);
  EXPECT_EQ(JSONRepresentation(json("text")), std::nullopt);
  // The byte C3 opens a two-byte UTF-8 sequence that 28 can't continue, so the text is not valid
  // UTF-8.
  EXPECT_EQ(JSONRepresentation(json::array({std::string("\xC3\x28")})), std::nullopt);
  // Each of the three refusals logs one line. The assertion also guards the index below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("-JSONRepresentation failed. Error is: ", 0), 0u);
}

TEST_F(JsonConveniencesTest, OrderedDictionaryWritesInKeyOrder) {
  // Keys and values alternate in the list. "z" is given before "a" because a plain json object
  // would sort them and hide a lost order.
  auto dictionary =
      OrderedDictionary::dictionaryWithKeysAndObjects({json("z"), json(1), json("a"), json(json::array())});
  EXPECT_EQ(JSONRepresentation(dictionary), R"({"z":1,"a":[]})");
  EXPECT_EQ(JSONHumanReadableRepresentation(dictionary), "{\n  \"z\": 1,\n  \"a\": []\n}");
}

}  // namespace
}  // namespace brenvold
