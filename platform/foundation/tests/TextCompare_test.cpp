// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/TextCompare.h"

#include <gtest/gtest.h>

#include "platform/foundation/NumberFormatter.h"

namespace platform {
namespace {

// Checks text comparison, case mapping, character counting and number formatting against tables of
// inputs with known results. Most tests walk an array of cases and name the failing row through a
// trace or a message. Locale-dependent functions get their locale as an argument, so a result does
// not hang on the machine's settings. The two ordering functions are reduced to -1, 0 or 1 by one
// helper and checked in both directions.
TEST(TextCompareTest, LocalizedCaseInsensitiveContains) {
  struct Case {
    const char* text;
    const char* search;
    const char* locale;
    bool expected;
  };
  // A match needs more than lowercasing: "Straße" contains "STRASSE" because ß folds to ss, and
  // the composed é matches e with a combining accent. An empty search text is found nowhere, not
  // everywhere.
  const Case cases[] = {
      {"Mathematik Klasse 7b", "KLASSE", "de_DE", true},
      {"Straße", "STRASSE", "de_DE", true},
      {"ÅNGSTRÖM", "ångström", "sv_SE", true},
      {"caf\u00e9 au lait", "CAFE\u0301", "fr_FR", true},  // composed vs decomposed é
      {"Résumé", "resume", "en_US", false},                // accents still count
      {"TITLE", "title", "en_US", true},
      {"TITLE", "title", "tr_TR", false},  // Turkish capital I is dotless ı
      {"TİTLE", "title", "tr_TR", true},
      {"Physik", "chem", "de_DE", false},
      {"Physik", "", "de_DE", false},
      {"", "a", "de_DE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.search + " / " + c.locale);
    EXPECT_EQ(localizedCaseInsensitiveContains(c.text, c.search, Locale(c.locale)), c.expected);
  }
}

// Turns an ordering into a number, so that the tables can hold the expected result as an int and
// the swapped comparison is simply its negative.
int sign(std::strong_ordering order) { return std::is_lt(order) ? -1 : std::is_gt(order) ? 1 : 0; }

TEST(TextCompareTest, VersionComparison) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Components compare as numbers, so 1.10 is above 1.9 because 10 is above 9. Absent or empty
  // components count as zero: "1.0" equals "1" and "1..2" equals "1.0.2". The 23-digit component
  // does not fit into 64 bits, yet it must compare equal so that the last component, 1 against 0,
  // decides.
  const Case cases[] = {
      {"1.10", "1.9", 1},         {"1.0", "1", 0},
      {"1.0.0", "1", 0},          {"2", "1.9.9", 1},
      {"10.2", "9.3", 1},         {"1.01", "1.1", 0},
      {"1.2b", "1.2a", 1},        {"1.2", "1.2a", -1},
      {"1.2-beta", "1.2", 1},     {"", "0", 0},
      {"", "0.0.1", -1},          {"abc", "abd", -1},
      {"1..2", "1.0.2", 0},       {"99999999999999999999999.1", "99999999999999999999999.0", 1},
      {"4.2 (17)", "4.2 (9)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(sign(compareVersions(c.a, c.b)), c.expected);
    // The swapped call must give the opposite sign, which a sort relies on; an equal pair stays 0
    // either way.
    EXPECT_EQ(sign(compareVersions(c.b, c.a)), -c.expected);
  }
}

TEST(TextCompareTest, NumericTextComparisonTakesTheWholeText) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Digit runs compare by value here too, so "a2" comes before "a10", but nothing is filled in
  // with zeros: "1.0" is above "1", where the version comparison finds them equal.
  const Case cases[] = {
      {"1.10", "1.9", 1},    {"1.0", "1", 1},    {"a2", "a10", -1}, {"a10", "a10", 0}, {"10a", "9b", 1},
      {"1.2.3", "1.2.3", 0}, {"abc", "abd", -1}, {"", "", 0},       {"", "1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(sign(compareNumeric(c.a, c.b)), c.expected);
    EXPECT_EQ(sign(compareNumeric(c.b, c.a)), -c.expected);
  }
}

TEST(NumberFormatterTest, TwoFractionDigitsWithTheLocalesSeparator) {
  struct Case {
    double value;
    const char* locale;
    const char* expected;
  };
  // 0.125 and 0.375 are exact in binary, so both are true ties at two digits, and they go to the
  // even neighbour: 0.12 and 0.38. No grouping separator is written, even for a million.
  const Case cases[] = {
      {1234.5, "en_US", "1234.50"}, {1234.5, "de_DE", "1234,50"}, {-3.14159, "fr_FR", "-3,14"},
      {0.99, "en_US", "0.99"},      {2, "de_CH", "2.00"},         {1e6, "en_US", "1000000.00"},
      {0.125, "en_US", "0.12"},     {0.375, "en_US", "0.38"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
    EXPECT_EQ(NumberFormatter::fixed(c.value, 2, Locale(c.locale)), c.expected);
  }
  EXPECT_EQ(NumberFormatter::fixed(7.5, 0, Locale("en_US")), "8");
}

TEST(NumberFormatterTest, ReadsNumbersOfALocale) {
  const Locale us("en_US");
  EXPECT_EQ(NumberFormatter::numberFromString("1,234.5", us), 1234.5);
  EXPECT_EQ(NumberFormatter::numberFromString("-0.25", us), -0.25);
  EXPECT_EQ(NumberFormatter::numberFromString("42", us), 42.0);
  EXPECT_EQ(NumberFormatter::numberFromString("3,25", Locale("de_DE")), 3.25);
  EXPECT_FALSE(NumberFormatter::numberFromString("", us));
  EXPECT_FALSE(NumberFormatter::numberFromString("abc", us));
  // The whole text has to be a number: the leading 12 is not taken when letters follow it.
  EXPECT_FALSE(NumberFormatter::numberFromString("12abc", us));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(TextCompareTest, UppercaseFollowsTheLocale) {
  EXPECT_EQ(localizedUppercase("Install", Locale("en_US")), "INSTALL");
  EXPECT_EQ(localizedUppercase("straße", Locale("de_DE")), "STRASSE");
  // In Turkish a small dotted i becomes the dotted capital, which takes the two bytes C4 B0 in
  // UTF-8; the English rule would give a plain I.
  EXPECT_EQ(localizedUppercase("istek", Locale("tr_TR")), "\xC4\xB0STEK");  // dotted capital I
  EXPECT_EQ(localizedUppercase("", Locale("en_US")), "");
}

TEST(TextCompareTest, CaseInsensitiveEqualityFoldsCaseAndComposes) {
  // The string literal with ß is split in two because a hex escape takes as many hex digits as
  // follow it, and the letter e would be read as one.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Search", "search", true},
      {"Stra\xC3\x9F"
       "e",
       "STRASSE", true},                        // ß folds to ss
      {"\xC3\x89mile", "e\xCC\x81MILE", true},  // É composed, and e with a combining accent
      {"Search", "Searc", false},
      {"Search", "Search ", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(caseInsensitiveEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(TextCompareTest, CharacterCountCountsWhatAReaderSees) {
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(characterCount("ab"), 2u);
  EXPECT_EQ(characterCount("\xC3\xA9"), 1u);                          // é, one code point
  EXPECT_EQ(characterCount("e\xCC\x81"), 1u);                         // e and a combining accent
  // Eight bytes and two code points make one visible character, so neither bytes nor code points
  // can be counted.
  EXPECT_EQ(characterCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u);  // a flag of two indicators
  EXPECT_EQ(characterCount("\xF0\x9F\xA6\x8A!"), 2u);                 // outside the basic plane, then "!"
}

TEST(TextCompareTest, FirstCharacterIsWhatAReaderSeesFirst) {
  EXPECT_EQ(firstCharacter(""), "");
  EXPECT_EQ(firstCharacter("sam"), "s");
  EXPECT_EQ(firstCharacter("\xC3\xA9mile"), "\xC3\xA9");    // é, two bytes
  EXPECT_EQ(firstCharacter("e\xCC\x81mile"), "e\xCC\x81");  // e and its combining accent
  // The result has to end between the flag and the x: cutting after the first code point would
  // leave half a flag.
  EXPECT_EQ(firstCharacter("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAx"),
            "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");  // the whole flag
}

}  // namespace
}  // namespace platform
