// SPDX-License-Identifier: Apache-2.0
#include "app/support/StringHelpers.h"

#include <cstring>

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/foundation/Bundle.h"
#include "platform/security/Base64.h"
#include "platform/security/Digest.h"

namespace brenvold {
namespace {

// Turns text into other text, bytes or numbers and checks bytes as UTF-8, using its own character
// tests instead of the C library's locale-dependent ones. The functions keep no changing state of
// their own, so calls need no order; the localized lookup relies on the main bundle. Malformed
// input is answered with a value: none, false, 0 or the text copied through, depending on the
// function. The formatter and both number readers share the digit test.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // 'A' gives 0 as well, so a caller cannot tell an unknown character from it by the result.
  return 0;
}

bool needsEscape(unsigned char c) {
  // Control characters, DEL and every byte of a multi-byte UTF-8 character: "é" is C3 A9 and
  // becomes "%C3%A9".
  if (c < 0x20 || c >= 0x7F) return true;
  switch (c) {
    // Not allowed in a URL.
    case ' ':
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '[':
    case ']':
    // Allowed in a URL but not inside a query value.
    case '=':
    case ',':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ';':
    case '@':
    case '?':
    case '#':
    case ':':
    case '/':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string stringWithFormat(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  // Counts "%@" placeholders alone; a numbered one does not advance it. "%2$@ %@" with the values
  // a and b gives "b a".
  std::size_t next = 0;
  auto value = [&](std::size_t index) -> const std::string& {
    // Static because the lambda returns a reference, which must outlive the call.
    static const std::string empty;
    return index < values.size() ? values[index] : empty;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    if (format[i + 1] == '%') {
      out.push_back('%');
      ++i;
    } else if (format[i + 1] == '@') {
      out += value(next++);
      ++i;
    } else if (isDigit(format[i + 1])) {
      std::size_t j = i + 1;
      std::size_t position = 0;
      // The bound keeps a long run of digits from overflowing. Digits left over stand where "$" is
      // expected, so the sequence is then copied as text.
      while (j < format.size() && isDigit(format[j]) && position < 1000000)
        position = position * 10 + (format[j++] - '0');
      // Position 0 is refused here, since position - 1 would wrap around.
      if (j + 1 < format.size() && format[j] == '$' && format[j + 1] == '@' && position >= 1) {
        out += value(position - 1);
        // Leaves i on the "@", which the loop's own step then passes.
        i = j + 1;
      } else {
        // Copies the "%" alone; the digits after it follow as ordinary characters in the next
        // rounds.
        out.push_back(c);
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string localizedStringForKey(std::string_view key) { return platform::Bundle::main().localizedString(key); }

std::string MD5(std::string_view text) {
  return platform::security::hexString(platform::security::digest(platform::security::DigestAlgorithm::md5, text));
}

std::string MD5WithKey(std::string_view text, std::string_view key) {
  std::string joined;
  joined.reserve(text.size() + key.size());
  joined.append(text).append(key);
  return MD5(joined);
}

std::string stringWithPercentEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The cast must come before the shift: a negative char would give an index outside kHex.
    auto c = static_cast<unsigned char>(ch);
    if (needsEscape(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string base64forData(const std::vector<std::uint8_t>& data) { return platform::security::base64Encode(data); }

std::string base64forString(std::string_view text) { return platform::security::base64Encode(text); }

std::optional<std::vector<std::uint8_t>> dataForBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  // n counts the characters before the trailing "=". The groups still run over the full length,
  // and positions from n on add zero bits.
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == '=') --n;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(3 * n / 4);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::size_t i = group + k;
      bits = (bits << 6) | static_cast<std::uint32_t>(i < n ? base64Value(text[i]) : 0);
    }
    for (int shift : {16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  // Drops the bytes that came from padding. "TWE=" has n = 3: the group yields 4D 61 00, and 3 * 3
  // / 4 = 2 keeps 4D 61. Empty text gives an empty vector, not none.
  bytes.resize(3 * n / 4);
  return bytes;
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII, most of an answer, eight bytes at a time.
    std::uint64_t word;
    while (i + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + i, sizeof word);
      // The mask tests the top bit of all eight bytes at once, so byte order does not matter.
      if (word & 0x8080808080808080u) break;
      i += sizeof word;
    }
    // The word loop can consume the text exactly, and bytes[i] would then be out of range.
    if (i == bytes.size()) break;
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t min;
    // The lead byte fixes the number of continuation bytes and the smallest code that needs this
    // length. A stray continuation byte (80 to BF) or a lead from F8 up matches no branch and
    // fails.
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
    } else
      return false;
    // The last continuation byte is at i + extra, so that index must lie inside the text.
    if (i + extra >= bytes.size()) return false;
    // Keeps the payload bits of the lead byte: mask 1F, 0F or 07 for one, two or three
    // continuation bytes. E2 82 AC starts with 2, then becomes 82 and finally 20AC.
    std::uint32_t code = c & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      auto continuation = static_cast<unsigned char>(bytes[i + k]);
      if ((continuation & 0xC0) != 0x80) return false;
      code = (code << 6) | (continuation & 0x3Fu);
    }
    // C0 80 decodes to 0, below its minimum of 80, and is refused as overlong; F4 90 80 80 gives
    // 110000 and is too large.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::int32_t leadingInt32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // 2147483648, the magnitude of the smallest 32-bit value and one more than the largest.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    // Clamping at each digit keeps value * 10 within 64 bits however many digits follow.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

double leadingDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The number starts after the sign because std::from_chars does not accept a leading "+".
  std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // Also keeps "inf" and "nan" from reaching std::from_chars, which would read them. ".5" and "5."
  // have a digit and pass.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An exponent counts only with a digit in it: "2e" and "2e+" both read as 2.
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  double value = 0;
  auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large gives infinity, too small gives 0, as the C library's reader does.
    auto exponent = text.substr(start, i - start).find_first_of("eE");
    bool tiny = exponent != std::string_view::npos && text.substr(start + exponent + 1, 1) == "-";
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    value = 0;
  }
  // The sign is applied last, so it reaches an infinite result too.
  return negative ? -value : value;
}

}  // namespace brenvold
