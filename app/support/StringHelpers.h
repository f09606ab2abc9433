// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvold {

/// Fills "%@" (in order) and "%n$@" (the n-th value) placeholders of `format` with `values`; "%%"
/// gives "%". A placeholder without a value gives the empty text and extra values are ignored. Any
/// other "%" sequence is copied as it stands, so text from a server never acts as a format.
std::string stringWithFormat(std::string_view format, const std::vector<std::string>& values);

/// The user-visible text for `key` from the main bundle: the current language's table, then the
/// development region's; a key that neither has comes back as itself.
std::string localizedStringForKey(std::string_view key);

/// MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string MD5(std::string_view text);
/// MD5 of the text's bytes immediately followed by the key's bytes.
std::string MD5WithKey(std::string_view text, std::string_view key);

/// Percent escaping for a query value: characters that may not appear in a URL, non-ASCII
/// characters (as UTF-8 bytes) and = , ! $ & ' ( ) * + ; @ ? line feed " < > # tab space : / are
/// escaped. "%" is left as it is.
std::string stringWithPercentEscape(std::string_view text);

/// Base64 of the bytes (standard alphabet, "=" padding, no line breaks).
std::string base64forData(const std::vector<std::uint8_t>& data);
std::string base64forString(std::string_view text);
/// Lenient decoding: the text must be ASCII and its length a multiple of 4 (else none); trailing
/// "=" are ignored, a character outside the alphabet counts as 0.
std::optional<std::vector<std::uint8_t>> dataForBase64(std::string_view text);

/// Whether there is a text of at least one character.
inline bool nonEmptyText(const std::optional<std::string>& text) { return text && !text->empty(); }

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

/// Lenient leading-number readers: leading blanks skipped, reading stops at the first character
/// that does not fit, no digits give 0. The integer form clamps to the 32-bit range.
std::int32_t leadingInt32(std::string_view text);
double leadingDouble(std::string_view text);

}  // namespace brenvold
