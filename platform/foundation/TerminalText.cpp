// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/TerminalText.h"

#include <unicode/uchar.h>

namespace platform {
namespace {

/// The length of the UTF-8 character at the start of `text` and its code point; 0 when the first
/// byte starts none (a stray byte, a sequence cut short, an overlong or surrogate form).
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  else
    return 0;
  if (text.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

/// Characters that move the terminal, reorder or hide the text around them, or break its lines.
bool isControl(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

/// `\uXXXX`, or `\UXXXXXXXX` past U+FFFF.
void appendCodePoint(std::string& out, char32_t c) {
  if (c > 0xFFFF)
    appendHex(out, "\\U", static_cast<unsigned>(c), 8);
  else
    appendHex(out, "\\u", static_cast<unsigned>(c), 4);
}

}  // namespace

void TerminalText::append(std::string& out, std::string_view text, Form form) {
  const bool quoted = form == Form::quoted;
  out.reserve(out.size() + text.size());
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t length = decodeUtf8(text, c);
    if (length == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    if (quoted && (c == '"' || c == '\\')) out += '\\';
    if (quoted && c == '\n')
      out += "\\n";
    else if (quoted && c == '\t')
      out += "\\t";
    else if (isControl(c) && !(c == '\n' && form == Form::lines))
      appendCodePoint(out, c);
    else
      out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
}

std::string TerminalText::escaped(std::string_view text) {
  std::string out;
  append(out, text, Form::lines);
  return out;
}

}  // namespace platform
