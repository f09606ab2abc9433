// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Locale.h"

namespace platform {

/// True when `text` contains `search` ignoring case under the locale's case rules (Turkish and
/// Azerbaijani dotted and dotless i included). Both are compared in Unicode composed form, so "é"
/// typed as one or two code points matches. An empty search matches nothing.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view search,
                                      const Locale& locale = Locale::current());

/// True when `a` and `b` are the same text but for case (Unicode case folding, the same for every
/// locale), compared in composed form: "Search" and "SEARCH", "Straße" and "STRASSE".
bool caseInsensitiveEquals(std::string_view a, std::string_view b);

/// The number of characters as a reader counts them (extended grapheme clusters): "é" written as
/// "e" and a combining accent is one, a flag of two regional indicators is one.
std::size_t characterCount(std::string_view text);
/// The first character of `text` as a reader counts it (an extended grapheme cluster); "" for an
/// empty text.
std::string firstCharacter(std::string_view text);

/// `text` in upper case under the locale's case rules ("straße" gives "STRASSE").
std::string localizedUppercase(std::string_view text, const Locale& locale = Locale::current());

/// Text ordering in which runs of ASCII digits compare by their numeric value and everything else
/// compares byte by byte, over the whole text: "a2" < "a10", "1.9" < "1.10", "1.0" > "1".
std::strong_ordering compareNumeric(std::string_view a, std::string_view b);

/// Version ordering: components split at "." compare with `compareNumeric`, and missing trailing
/// components count as "0": "1.10" > "1.9", "1.0" == "1", "1.2b" > "1.2a", "2" > "1.9.9".
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

}  // namespace platform
