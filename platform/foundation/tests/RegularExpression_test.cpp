// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/RegularExpression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

constexpr RegularExpression::Options kSearchOptions{.caseInsensitive = true, .allowCommentsAndWhitespace = true};

std::vector<Utf16Range> ranges(const RegularExpression::Matches& found) {
  std::vector<Utf16Range> out;
  out.reserve(found.matches.size());
  for (const auto& match : found.matches) out.push_back(match.range);
  return out;
}

TEST(RegularExpressionTest, OptionsShapeWhatMatches) {
  struct Case {
    const char* pattern;
    RegularExpression::Options options;
    const char* text;
    std::vector<Utf16Range> expected;
  };
  const std::vector<Case> cases = {
      {"math", {}, "Maths and math", {{10, 4}}},
      {"math", {.caseInsensitive = true}, "Maths and math", {{0, 4}, {10, 4}}},
      // White space in the pattern is ignored: two words find them joined, not apart.
      {"word list", kSearchOptions, "Wordlist", {{0, 8}}},
      {"word list", kSearchOptions, "Word list", {}},
      {"word list", {.caseInsensitive = true}, "Word list", {{0, 9}}},
      // "#" starts a comment: "b#x" is "b".
      {"b#x", kSearchOptions, "Biology", {{0, 1}}},
      {"\\#", kSearchOptions, "Class #7", {{6, 1}}},
      {"a*", {}, "ba", {{0, 0}, {1, 1}, {2, 0}}},  // empty matches move on by one
  };
  for (const auto& c : cases) {
    auto expression = RegularExpression::compile(c.pattern, c.options);
    ASSERT_TRUE(expression) << c.pattern;
    const auto found = expression->matches(c.text);
    EXPECT_EQ(ranges(found), c.expected) << c.pattern << " in " << c.text;
    EXPECT_FALSE(found.timedOut);
    EXPECT_EQ(expression->hasMatch(c.text), !c.expected.empty()) << c.pattern;
  }
}

TEST(RegularExpressionTest, InvalidPatternsDoNotCompile) {
  for (const char* pattern : {"(", "[a", "a{2,1}", "*"}) {
    EXPECT_FALSE(RegularExpression::compile(pattern, kSearchOptions)) << pattern;
  }
  EXPECT_TRUE(RegularExpression::compile("", kSearchOptions));
}

TEST(RegularExpressionTest, RangesCountUtf16UnitsAndUtf8Bytes) {
  // "🦊" is two UTF-16 units and four bytes, "é" one unit and two bytes.
  auto expression = RegularExpression::compile("fü", kSearchOptions);
  ASSERT_TRUE(expression);
  const auto found = expression->matches("🦊 é FÜchse, fü");
  ASSERT_EQ(found.matches.size(), 2u);
  EXPECT_EQ(found.matches[0].range, (Utf16Range{5, 2}));
  EXPECT_EQ(found.matches[0].utf8Location, 8u);
  EXPECT_EQ(found.matches[0].utf8Length, 3u);
  EXPECT_EQ(found.matches[1].range, (Utf16Range{13, 2}));
  EXPECT_EQ(found.matches[1].utf8Location, 17u);
  EXPECT_EQ(std::string("🦊 é FÜchse, fü").substr(found.matches[1].utf8Location, found.matches[1].utf8Length), "fü");
}

TEST(RegularExpressionTest, BacktrackingWithoutEndStopsAtTheTimeLimit) {
  auto expression = RegularExpression::compile("(a+)+$", kSearchOptions);
  ASSERT_TRUE(expression);
  const std::string text = std::string(40, 'a') + "!";
  const auto found = expression->matches(text);
  EXPECT_TRUE(found.timedOut);
  EXPECT_TRUE(found.matches.empty());
  EXPECT_FALSE(expression->hasMatch(text));
  // The same pattern on a text it matches at once is no trouble.
  EXPECT_TRUE(expression->hasMatch("aaaa"));

  // Matches found before the limit are kept.
  auto partial = RegularExpression::compile("x|(a+)+$");
  ASSERT_TRUE(partial);
  const auto some = partial->matches("x" + text);
  EXPECT_TRUE(some.timedOut);
  EXPECT_EQ(ranges(some), (std::vector<Utf16Range>{{0, 1}}));
}

}  // namespace
}  // namespace platform
