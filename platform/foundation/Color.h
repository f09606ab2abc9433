// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

/// An sRGB colour with alpha, each component in 0…1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color rgba(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
  static constexpr Color white(double w, double a = 1) { return Color{w, w, w, a}; }
  static constexpr Color clear() { return Color{0, 0, 0, 0}; }
  static constexpr Color black() { return Color{0, 0, 0, 1}; }
  static constexpr Color whiteColor() { return Color{1, 1, 1, 1}; }

  /// "#RRGGBB", "RRGGBB", "#RRGGBBAA" or "RRGGBBAA" (either case); anything else has no value.
  static std::optional<Color> fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (text.size() == 6) value = (value << 8) | 0xFF;
    return Color{((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                 (value & 0xFF) / 255.0};
  }

  /// Relative luminance (Rec. 709 weights on the stored components), 0 = black, 1 = white.
  constexpr double luminance() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }

  constexpr Color withAlpha(double a) const { return Color{red, green, blue, a}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
