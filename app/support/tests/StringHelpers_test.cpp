// SPDX-License-Identifier: Apache-2.0
#include "app/support/StringHelpers.h"

#include <gtest/gtest.h>

#include "app/support/TextScanner.h"

namespace brenvold {
namespace {

// Checks the text helpers (formatting, MD5, percent escapes, Base64, UTF-8) and the scanner that
// picks values out of page text. Each helper is compared with fixed results, with malformed input
// beside the ordinary cases, since what comes back for bad input is part of what callers get. The
// tests share no state; within a scanner test, the location left by one call is what the next line
// reads.
TEST(StringHelpersTest, FormatFillsOnlyObjectPlaceholdersWithinBounds) {
  const std::tuple<std::string, std::vector<std::string>, std::string> cases[] = {
      {"%@ and %@", {"one", "two"}, "one and two"},
      {"%@ only", {"one", "two"}, "one only"},
      {"%@, %@, %@", {"one"}, "one, , "},
      {"%2$@ before %1$@", {"a", "b"}, "b before a"},
      {"%9$@|%0$@", {"a"}, "|%0$@"},
      {"100%% %d %s %n %x %@", {"v"}, "100% %d %s %n %x v"},
      {"trailing %", {}, "trailing %"},
      {"%99999999999999999999$@", {"a"}, "%99999999999999999999$@"},
  };
  // Numbered placeholders count from 1: %2$@ takes the second value. A number past the list gives
  // empty text, while %0$@ and a number too large to hold stay as written.
  for (const auto& [format, values, expected] : cases) EXPECT_EQ(stringWithFormat(format, values), expected) << format;
}

TEST(StringHelpersTest, Md5Digests) {
  EXPECT_EQ(MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The key is appended to the text before hashing: "ab" and "c" digest as "abc".
  EXPECT_EQ(MD5WithKey("ab", "c"), MD5("abc"));
}

TEST(StringHelpersTest, PercentEscapeForQueryValues) {
  EXPECT_EQ(stringWithPercentEscape("a b&c=d"), "a%20b%26c%3Dd");
  EXPECT_EQ(stringWithPercentEscape("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(stringWithPercentEscape("=,!$&'()*+;@?\n\"<>#\t :/"),
            "%3D%2C%21%24%26%27%28%29%2A%2B%3B%40%3F%0A%22%3C%3E%23%09%20%3A%2F");
  // Escaping goes byte by byte over the UTF-8 form, so "ü" becomes two escapes.
  EXPECT_EQ(stringWithPercentEscape("ü\xEF\xBF\xBC"), "%C3%BC%EF%BF%BC");
  EXPECT_EQ(stringWithPercentEscape("50%"), "50%") << "percent signs are kept as they are";
}

TEST(StringHelpersTest, Base64EncodeAndLenientDecode) {
  EXPECT_EQ(base64forString("abc"), "YWJj");
  EXPECT_EQ(base64forString("ab"), "YWI=");
  // The 16 bits are padded to 18 and split into 63, 63 and 56, giving "//4" and one "=".
  EXPECT_EQ(base64forData({0xFF, 0xFE}), "//4=");
  auto ab = dataForBase64("YWI=");
  ASSERT_TRUE(ab);
  EXPECT_EQ(std::string(ab->begin(), ab->end()), "ab");
  // Three characters are not a full group of four, so the missing padding is refused.
  EXPECT_EQ(dataForBase64("YWI"), std::nullopt);
  EXPECT_EQ(dataForBase64("YWJ\xC3\xA4"), std::nullopt) << "not ASCII";
  // Empty input is a success with no bytes, distinct from the nullopt of a refusal.
  EXPECT_EQ(dataForBase64(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(dataForBase64("===="), std::vector<std::uint8_t>{});
  EXPECT_EQ(dataForBase64("Y!I="), (std::vector<std::uint8_t>{0x60, 0x02})) << "outside the alphabet counts as 0";
}

TEST(StringHelpersTest, Utf8Validation) {
  EXPECT_TRUE(isValidUtf8("plain ÄÖÜ €𝄞"));
  // In order: a cut-off sequence, a wrong second byte, an overlong form, a surrogate, a value
  // above U+10FFFF, and a byte that UTF-8 never uses.
  for (std::string_view bad : {"\xC3", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(isValidUtf8(bad));
  }
  // Long plain runs are read a word at a time: a sequence before, across and after a word's end.
  EXPECT_TRUE(isValidUtf8("abcdefghijklmnop"));
  // The literals are split because a hex escape takes every hex digit after it: "\xA4" would
  // otherwise swallow the "12345678".
  EXPECT_TRUE(
      isValidUtf8("1234567\xC3\xA4"
                  "12345678"
                  "\xE2\x82\xAC"));
  for (std::string_view bad : {"abcdefgh\xC3",
                               "abcdefgh\xFF"
                               "abcdefgh",
                               "1234567\xC3\x28"
                               "abcdefgh",
                               "abcdefghijklmno\xED\xA0\x80"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

TEST(TextScannerTest, PicksQuotedVariables) {
  TextScanner scanner(R"(<script>var token = "abc123"; var empty = ""; var open = "rest)");
  EXPECT_EQ(scanner.getVariable("token", "none"), "abc123");
  EXPECT_EQ(scanner.getVariable("empty", "none"), "");
  // Without a closing quote the value runs to the end of the text.
  EXPECT_EQ(scanner.getVariable("open", "none"), "rest");
  EXPECT_EQ(scanner.getVariable("missing", "none"), "none");
  // Looking up variables leaves the scan location alone.
  EXPECT_EQ(scanner.scanLocation(), 0u);

  TextScanner atStart(R"(token = "x";)");
  EXPECT_EQ(atStart.getVariable("token", "none"), "none") << "something must precede the assignment";

  TextScanner form(R"(<input name="lt" value="LT-1"><input name="e" value="">)");
  EXPECT_EQ(form.getFormVariable("lt", "-"), "LT-1");
  EXPECT_EQ(form.getFormVariable("e", "-"), "");
  EXPECT_EQ(form.getFormVariable("x", "-"), "-");
}

TEST(TextScannerTest, ScanUpToStringFromALocation) {
  TextScanner scanner("abc<mark>def");
  EXPECT_TRUE(scanner.scanUpToString("<mark>", 1));
  EXPECT_EQ(scanner.scanLocation(), 3u);
  // Starting right at the mark leaves nothing to scan over, which counts as false although the
  // mark is there.
  EXPECT_FALSE(scanner.scanUpToString("<mark>", 3));
  EXPECT_FALSE(scanner.scanUpToString("<none>", 0));
  EXPECT_EQ(scanner.scanLocation(), scanner.string().size());
  EXPECT_FALSE(scanner.scanUpToString("<mark>", 500));
}

}  // namespace
}  // namespace brenvold
