// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/TextCompare.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <cstring>
#include <memory>

#include "platform/foundation/IcuSupport.h"

namespace platform {
namespace {

// Compares, searches and measures UTF-8 text. The functions concerned with characters or case
// convert to ICU strings; matching without case composes to NFC before folding, so a letter with a
// separate accent mark equals its precomposed form, and text that cannot be normalised is folded
// as it came. compareNumeric and compareVersions work on bytes instead: the latter splits at dots
// and hands each pair of components to the former.
icu::UnicodeString folded(std::string_view text, uint32_t options) {
  icu::UnicodeString value = icu_support::toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  if (const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status); U_SUCCESS(status)) {
    icu::UnicodeString composed = nfc->normalize(value, status);
    if (U_SUCCESS(status)) value = composed;
  }
  return value.foldCase(options);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two digit runs by value: leading zeros dropped, then length, then digits.
std::strong_ordering compareDigits(std::string_view a, std::string_view b) {
  // For a run of zeros the search gives npos, which min clips to the size, so `000` and `0` both
  // become empty and equal. Otherwise the longer rest is larger: `010` against `9` is two digits
  // against one. Nothing is parsed into an integer, so long runs cannot overflow.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::string_view nextComponent(std::string_view& text) {
  const auto dot = text.find('.');
  std::string_view component = text.substr(0, dot);
  text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  return component;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  const icu::UnicodeString unicode = icu_support::toUnicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the count falls back to code points, where a letter and its combining
  // mark count as two.
  if (U_FAILURE(status) || !characters) return static_cast<std::size_t>(unicode.countChar32());
  characters->setText(unicode);
  std::size_t count = 0;
  while (characters->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string firstCharacter(std::string_view text) {
  const icu::UnicodeString unicode = icu_support::toUnicode(text);
  if (unicode.isEmpty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // The fallback end is one code point, which keeps a surrogate pair together.
  int32_t end = unicode.moveIndex32(0, 1);
  if (U_SUCCESS(status) && characters) {
    characters->setText(unicode);
    end = characters->following(0);
  }
  return icu_support::toUtf8(icu::UnicodeString(unicode, 0, end));
}

std::string localizedUppercase(std::string_view text, const Locale& locale) {
  auto unicode = icu_support::toUnicode(text);
  unicode.toUpper(icu::Locale(locale.identifier().c_str()));
  return icu_support::toUtf8(unicode);
}

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view search, const Locale& locale) {
  if (search.empty()) return false;
  const auto language = locale.languageCode().value_or("");
  // Turkish and Azerbaijani pair `I` with dotless `ı`, not with `i`, so the fold must follow the
  // language.
  const uint32_t options = (language == "tr" || language == "az") ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
  return folded(text, options).indexOf(folded(search, options)) >= 0;
}

bool caseInsensitiveEquals(std::string_view a, std::string_view b) {
  return a == b || folded(a, U_FOLD_CASE_DEFAULT) == folded(b, U_FOLD_CASE_DEFAULT);
}

std::strong_ordering compareNumeric(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::size_t startA = i;
      const std::size_t startB = j;
      while (i < a.size() && isDigit(a[i])) ++i;
      while (j < b.size() && isDigit(b[j])) ++j;
      if (auto order = compareDigits(a.substr(startA, i - startA), b.substr(startB, j - startB)); std::is_neq(order)) {
        return order;
      }
      // Both indexes are already past their runs, which may differ in length: after `a07` and `a7`
      // they are 3 and 2.
      continue;
    }
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca <=> cb;
    ++i;
    ++j;
  }
  // At least one text is used up here, so the one with bytes left orders after the other.
  return (a.size() - i) <=> (b.size() - j);
}

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    std::string_view left = nextComponent(a);
    std::string_view right = nextComponent(b);
    // A missing or empty component counts as 0, so `1.2` equals `1.2.0`.
    if (left.empty()) left = "0";
    if (right.empty()) right = "0";
    if (auto order = compareNumeric(left, right); std::is_neq(order)) return order;
  }
  return std::strong_ordering::equal;
}

}  // namespace platform
