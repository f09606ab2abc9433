// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Font.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

/// Deterministic text metrics, so that sizes and truncation can be tested exactly: every character
/// (Unicode code point) advances half the point size (0.55 for bold and semibold), every line is
/// `Font::lineHeight()` high. Wrapping is greedy at spaces; a word wider than the line breaks
/// between characters; "\n" always breaks.
class TextMeasurer {
 public:
  struct Layout {
    std::vector<std::string> lines;
    Size size;  // widest line × number of lines × line height
  };

  static double advance(const Font& font) { return font.pointSize * (font.isBold() ? 0.55 : 0.5); }
  /// The width of `text` on one line ("\n" is not special here).
  static double width(std::string_view text, const Font& font);
  /// `text` on one line: its width and one line height (zero size for empty text).
  static Size size(std::string_view text, const Font& font);
  /// `text` wrapped into lines no wider than `maxWidth` (0 or less: no limit).
  static Layout layout(std::string_view text, const Font& font, double maxWidth);
  /// The rectangle the wrapped text needs within `constraint` (its height is not a limit).
  static Rect boundingRect(std::string_view text, const Font& font, Size constraint);
  static std::size_t characterCount(std::string_view text);
};

}  // namespace platform::ui
