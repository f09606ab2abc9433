// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/RegularExpression.h"

#include <unicode/regex.h>
#include <unicode/utf16.h>

#include "platform/foundation/IcuSupport.h"

namespace platform {

// Compiles a pattern with ICU and searches UTF-8 text with it, reporting each match in UTF-16
// units and in bytes. ICU matches over UTF-16, so a search converts the text, walks the matches
// and translates their offsets through a table built from the same converted string. The compiled
// pattern is shared and only read, while each search makes its own matcher for the changing state.
struct RegularExpression::Pattern {
  std::unique_ptr<icu::RegexPattern> compiled;
};

namespace {

// Bytes that UTF-8 takes for a code point; an unpaired surrogate is written as U+FFFD.
std::size_t utf8Length(UChar32 c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  // An unpaired surrogate lands here too; U+FFFD also takes three bytes.
  if (c < 0x10000) return 3;
  return 4;
}

// The UTF-8 byte offset of every UTF-16 offset of `text` (and of its end).
std::vector<std::size_t> utf8Offsets(const icu::UnicodeString& text) {
  const int32_t length = text.length();
  std::vector<std::size_t> offsets(static_cast<std::size_t>(length) + 1, 0);
  std::size_t bytes = 0;
  for (int32_t i = 0; i < length;) {
    const UChar32 c = text.char32At(i);
    const int32_t units = U16_LENGTH(c);
    // Both halves of a surrogate pair get the offset where the character starts: the units of "a",
    // "é", U+1F600, "b" give 0, 1, 3, 3, 7, and the end 8.
    for (int32_t k = i; k < i + units && k < length; ++k) offsets[static_cast<std::size_t>(k)] = bytes;
    bytes += utf8Length(c);
    i += units;
  }
  offsets[static_cast<std::size_t>(length)] = bytes;
  return offsets;
}

}  // namespace

std::optional<RegularExpression> RegularExpression::compile(std::string_view pattern, Options options,
                                                            std::int32_t timeLimit) {
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  auto compiled = std::make_shared<Pattern>();
  compiled->compiled.reset(icu::RegexPattern::compile(icu_support::toUnicode(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !compiled->compiled) return std::nullopt;
  return RegularExpression(std::move(compiled), timeLimit);
}

RegularExpression::Matches RegularExpression::matches(std::string_view text) const { return search(text, false); }

bool RegularExpression::hasMatch(std::string_view text) const { return !search(text, true).matches.empty(); }

RegularExpression::Matches RegularExpression::search(std::string_view text, bool firstOnly) const {
  Matches result;
  // The matcher refers to this string without copying it, so the string must outlive the matcher.
  const icu::UnicodeString input = icu_support::toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return result;
  matcher->setTimeLimit(timeLimit_, status);
  if (U_FAILURE(status)) return result;

  std::vector<std::size_t> offsets;
  while (matcher->find(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) break;
    // Built at the first match, so a search that finds nothing skips the cost. Even for empty text
    // the table holds the end offset, so empty means not built yet.
    if (offsets.empty()) offsets = utf8Offsets(input);
    const auto from = static_cast<std::size_t>(start);
    const auto to = static_cast<std::size_t>(end);
    result.matches.push_back({{from, to - from}, offsets[from], offsets[to] - offsets[from]});
    if (firstOnly) break;
  }
  // A timeout makes find() return false with this status; other failures also end the loop but
  // leave the flag false.
  result.timedOut = status == U_REGEX_TIME_OUT;
  return result;
}

}  // namespace platform
