// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/PercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {
bool isUnreserved(unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~'; }

namespace {

bool isPathChar(unsigned char c) {
  // pchar without "%" (escaped as text) plus "/".
  return isUnreserved(c) || std::strchr("!$&'()*+,;=:@/", c) != nullptr;
}

template <typename Keep>
void encodeInto(std::string_view text, Keep keep, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Room for the whole result at once: a long text is not copied as it grows.
  std::size_t escaped = 0;
  for (unsigned char c : text) escaped += c != 0 && keep(c) ? 0 : 1;
  out.reserve(out.size() + text.size() + 2 * escaped);
  for (unsigned char c : text) {
    if (c != 0 && keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

template <typename Keep>
std::string encode(std::string_view text, Keep keep) {
  std::string out;
  encodeInto(text, keep, out);
  return out;
}

bool isAlphanumeric(unsigned char c) { return std::isalnum(c) != 0; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentEncodePathSegment(std::string_view text) {
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return encode(text, isUnreserved);
}

std::string percentEncodeQueryValue(std::string_view text) { return encode(text, isUnreserved); }

std::string percentEncodePath(std::string_view text) { return encode(text, isPathChar); }

std::string percentEncodeAlphanumerics(std::string_view text) { return encode(text, isAlphanumeric); }

void appendPercentEncodedAlphanumerics(std::string_view text, std::string& out) {
  encodeInto(text, isAlphanumeric, out);
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  // Made at its size at once: a text of many escapes decodes to a third of it.
  const auto escapes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '%'));
  out.reserve(text.size() - std::min(text.size(), 2 * escapes));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexValue(text[i + 1]);
    int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace platform
