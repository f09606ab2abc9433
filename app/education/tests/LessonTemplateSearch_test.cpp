// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brenvold {
namespace {

using brenvoldkit::LessonTemplate;

// std::nullopt builds a template without a name, the one entry no search is expected to return.
LessonTemplate named(std::optional<std::string> name) {
  LessonTemplate t;
  t.setName(std::move(name));
  return t;
}

// Dereferences each name unchecked, so pass it only templates that have a name, such as the
// results the cases below expect.
std::vector<std::string> names(const std::vector<LessonTemplate>& templates) {
  std::vector<std::string> out;
  out.reserve(templates.size());
  for (const auto& t : templates) out.push_back(*t.name());
  return out;
}

TEST(LessonTemplateSearchTest, SearchTextIsARegularExpressionOverTheNames) {
  const std::vector<LessonTemplate> templates = {
      named("Maths practice"), named("Mathspractice"),          named(std::nullopt),
      named("Biology 8b"),     named("\xF0\x9F\xA6\x8A Foxes"), named("Art")};
  const struct {
    const char* search;
    std::vector<std::string> found;
  } cases[] = {
      {"maths", {"Maths practice", "Mathspractice"}},  // ignoring case
      {"maths practice", {"Mathspractice"}},           // white space in the pattern is ignored
      {"maths\\ practice", {"Maths practice"}},        // unless escaped
      {"b#iology", {"Biology 8b"}},                    // "#" ends the pattern: "b"
      {"^(art|biology)", {"Biology 8b", "Art"}},
      {"fox", {"\xF0\x9F\xA6\x8A Foxes"}},
      {"(", {}},  // no valid pattern: nothing
      {"[", {}},
      {"(a+)+$", {}},  // no name ends in a's
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(LessonTemplateSearch(c.search).filterTemplates(templates)), c.found) << c.search;
  }
  // Both texts can end in an empty result, so isValid() is what tells a broken pattern from an
  // empty one.
  EXPECT_FALSE(LessonTemplateSearch("(").isValid());
  EXPECT_TRUE(LessonTemplateSearch("").isValid());
}

TEST(LessonTemplateSearchTest, MatchesForHighlightingCountUtf16AndUtf8AfterCharactersOutsideTheBasicPlane) {
  const std::string name = "\xF0\x9F\xA6\x8A Foxes and fox cubs";
  const auto matches = LessonTemplateSearch("FOX").matches(name);
  ASSERT_EQ(matches.size(), 2u);
  // The emoji is two UTF-16 units but four UTF-8 bytes. With the space after it, "Fox" starts at
  // unit 3 and at byte 5, and a count in characters would give 2 for either.
  EXPECT_EQ(matches[0].range, (platform::Utf16Range{3, 3}));
  EXPECT_EQ(name.substr(matches[0].utf8Location, matches[0].utf8Length), "Fox");
  EXPECT_EQ(matches[1].range, (platform::Utf16Range{13, 3}));
  EXPECT_EQ(name.substr(matches[1].utf8Location, matches[1].utf8Length), "fox");
  EXPECT_TRUE(LessonTemplateSearch("(").matches(name).empty());
}

TEST(LessonTemplateSearchTest, PathologicalPatternIsStoppedByTheTimeLimit) {
  // The "!" after the forty a's defeats the "$", so each way of splitting the a's gets tried.
  // "aaa" comes second to show that filtering goes on after a name that was stopped.
  const std::vector<LessonTemplate> templates = {named(std::string(40, 'a') + "!"), named("aaa")};
  const LessonTemplateSearch search("(a+)+$");
  // The first name would take the engine about 2^40 steps; the limit ends it as no match.
  EXPECT_EQ(names(search.filterTemplates(templates)), (std::vector<std::string>{"aaa"}));
  // Highlighting runs the same pattern by another method, so the limit has to hold there too.
  EXPECT_TRUE(search.matches(*templates[0].name()).empty());
}

}  // namespace
}  // namespace brenvold
