// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/ScreenText.h"

#include <cstdio>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {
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

/// Characters that move the terminal or reorder the text around them.
bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

/// How a text is written out: inside double quotes, as one line, or as lines.
enum class Escaping { quoted, line, lines };

void appendEscaped(std::string& out, std::string_view text, Escaping escaping) {
  const bool quoted = escaping == Escaping::quoted;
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
    else if (isControl(c) && !(c == '\n' && escaping == Escaping::lines))
      appendHex(out, "\\u", static_cast<unsigned>(c), 4);
    else
      out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
}

void renderTree(const View& view, int depth, std::string& out) {
  if (!view.isVisible()) return;
  std::string details = view.screenText();
  bool line = view.kind() != "View" || !view.accessibilityIdentifier().empty() || !details.empty();
  if (line) {
    std::string text = view.kind();
    if (!view.accessibilityIdentifier().empty()) text += " #" + view.accessibilityIdentifier();
    if (!details.empty()) text += " " + details;
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    // One line: a line break in a view's own text is no line of the screen either.
    appendEscaped(out, text, Escaping::line);
    out += "\n";
  }
  for (const auto& sub : view.subviews()) {
    if (view.showsInScreenText(*sub)) renderTree(*sub, line ? depth + 1 : depth, out);
  }
}

}  // namespace

std::string ScreenText::quote(std::string_view text) {
  std::string out = "\"";
  appendEscaped(out, text, Escaping::quoted);
  return out + "\"";
}

std::string ScreenText::escapeControls(std::string_view text) {
  std::string out;
  appendEscaped(out, text, Escaping::lines);
  return out;
}

std::string ScreenText::number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string ScreenText::render(const View& view) {
  std::string out;
  renderTree(view, 0, out);
  return out;
}

std::string ScreenText::render(const Window& window) {
  std::string out;
  if (!window.isVisible()) return out;
  for (const auto& layer : window.subviews()) {
    if (!layer->isVisible()) continue;
    auto controller = layer->viewController();
    if (controller && controller->presentingViewController()) {
      out += "== presented ";
      out += toString(controller->effectivePresentationStyle());
      out += "\n";
    }
    renderTree(*layer, 0, out);
  }
  return out;
}

}  // namespace platform::ui
