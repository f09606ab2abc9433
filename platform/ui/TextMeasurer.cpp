// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/TextMeasurer.h"

#include <algorithm>

namespace platform::ui {
namespace {

// Byte length of the UTF-8 sequence starting with `lead`; stray continuation bytes count as one.
std::size_t sequenceLength(unsigned char lead) {
  // The tests run from the highest lead byte down, so the first that holds decides: 0xE2 fails
  // 0xF0, passes 0xE0 and gives 3.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The pieces are views into `text` and own no bytes, so they must not outlive it.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    // A sequence cut off at the end of the text is shortened to the bytes left, which keeps
    // `substr` and `i` within range. Since n is at least 1 here, the loop always moves on.
    std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::size_t TextMeasurer::characterCount(std::string_view text) { return characters(text).size(); }

double TextMeasurer::width(std::string_view text, const Font& font) {
  return static_cast<double>(characterCount(text)) * advance(font);
}

Size TextMeasurer::size(std::string_view text, const Font& font) {
  if (text.empty()) return {};
  return {width(text, font), font.lineHeight()};
}

TextMeasurer::Layout TextMeasurer::layout(std::string_view text, const Font& font, double maxWidth) {
  Layout result;
  if (text.empty()) return result;
  const double step = advance(font);
  // The small addend keeps a width that is an exact multiple of `step` from rounding down to one
  // character fewer. With step 6, a width of 60 gives 10 per line; the minimum of 1 keeps narrow
  // widths advancing.
  const std::size_t perLine = maxWidth > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(maxWidth / step + 1e-9))
                                           : static_cast<std::size_t>(-1);

  std::size_t start = 0;
  // `<=` lets a text ending in "\n" run one more round with an empty paragraph, so "a\n" gives two
  // lines.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
    std::vector<std::string_view> chars = characters(paragraph);
    std::size_t i = 0;
    if (chars.empty()) result.lines.emplace_back();
    while (i < chars.size()) {
      std::size_t count = std::min(perLine, chars.size() - i);
      // Only a line that leaves characters over needs a break. With 10 per line, "hello world foo"
      // goes back from index 10 to the space at 5, giving "hello" and then "world foo".
      if (i + count < chars.size()) {
        // Break after the last space that fits, unless the line holds one long word.
        std::size_t lastSpace = count;
        while (lastSpace > 0 && chars[i + lastSpace] != " ") --lastSpace;
        if (lastSpace > 0) count = lastSpace;
      }
      std::string line;
      for (std::size_t k = i; k < i + count; ++k) line += chars[k];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      result.lines.push_back(line);
      i += count;
      while (i < chars.size() && chars[i] == " ") ++i;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  double widest = 0;
  for (const auto& line : result.lines) widest = std::max(widest, width(line, font));
  result.size = {widest, static_cast<double>(result.lines.size()) * font.lineHeight()};
  return result;
}

Rect TextMeasurer::boundingRect(std::string_view text, const Font& font, Size constraint) {
  return Rect({0, 0}, layout(text, font, constraint.width).size);
}

}  // namespace platform::ui
