// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Color.h"

namespace brenvold {

/// Opaque colour of an RGB number 0xRRGGBB (the bits above 24 are ignored); each component is the
/// byte divided by 255 in single precision.
platform::Color colorWithRGBHex(std::uint32_t hex);

/// Scans the text as a hexadecimal number (leading white space skipped, optional "0x", reading stops
/// at the first character that is not a hexadecimal digit) and makes an opaque colour of it. None
/// when the text does not start with a hexadecimal number: "#95B507" and "" give none.
std::optional<platform::Color> colorWithRGBHexString(std::string_view text);

/// Colour of an ARGB number 0xAARRGGBB, each component in single precision as above.
platform::Color colorWithARGBHex(std::uint32_t hex);
/// `colorWithRGBHexString` for ARGB numbers.
std::optional<platform::Color> colorWithARGBHexString(std::string_view text);

/// The CSS Color Level 3 keyword `name` (lower case, exact; "gray" and "grey" both), cached
/// process-wide, misses included. Any thread.
std::optional<platform::Color> colorWithName(std::string_view name);
/// The keyword table search behind `colorWithName`, without the cache.
std::optional<platform::Color> searchForColorByName(std::string_view name);
/// Number of keywords in the table.
std::size_t colorNameCount();

/// 0.2126 red + 0.7152 green + 0.0722 blue, in single precision.
double luminance(const platform::Color& color);
/// 0xAARRGGBB: each component clamped to 0…1, times 255, rounded.
std::uint32_t argbHex(const platform::Color& color);
/// 0xRRGGBB, built like `argbHex`.
std::uint32_t rgbHex(const platform::Color& color);
/// `rgbHex` as six upper-case hexadecimal digits.
std::string hexStringFromColor(const platform::Color& color);
/// "{r, g, b, a}" with three decimals.
std::string stringFromColor(const platform::Color& color);
/// The inverse of `stringFromColor`; "{white, alpha}" gives a grey. None for anything else.
std::optional<platform::Color> colorWithString(std::string_view text);

/// Grey of the colour's luminance, alpha kept.
platform::Color colorByLuminanceMapping(const platform::Color& color);
/// Black on a light colour (luminance above 0.5), else white.
platform::Color colorByInversLuminanceMapping(const platform::Color& color);
/// 0x505050 on a light colour, else 0xE0E0E0.
platform::Color colorByInvers2LuminanceMapping(const platform::Color& color);
/// 0x505050 on a light colour, else white.
platform::Color colorByInvers3LuminanceMapping(const platform::Color& color);

/// Channel arithmetic; each result channel is clamped to 0…1.
platform::Color colorByMultiplyingBy(const platform::Color& color, const platform::Color& factors);
platform::Color colorByAdding(const platform::Color& color, const platform::Color& addends);
/// Per-channel maximum.
platform::Color colorByLighteningTo(const platform::Color& color, const platform::Color& other);
/// Per-channel minimum.
platform::Color colorByDarkeningTo(const platform::Color& color, const platform::Color& other);
/// The one-value forms: `value` for red, green and blue, alpha unchanged.
inline platform::Color colorByMultiplyingBy(const platform::Color& color, double value) {
  return colorByMultiplyingBy(color, platform::Color{value, value, value, 1});
}
inline platform::Color colorByAdding(const platform::Color& color, double value) {
  return colorByAdding(color, platform::Color{value, value, value, 0});
}
inline platform::Color colorByLighteningTo(const platform::Color& color, double value) {
  return colorByLighteningTo(color, platform::Color{value, value, value, 0});
}
inline platform::Color colorByDarkeningTo(const platform::Color& color, double value) {
  return colorByDarkeningTo(color, platform::Color{value, value, value, 1});
}
/// The colour with its hue turned by `degrees` (hue, lightness, saturation on 8-bit channels),
/// alpha kept. 0 degrees or a fully transparent colour: the colour itself.
platform::Color colorByAddingHue(const platform::Color& color, double degrees);

class Configuration;
/// The configuration's `navBarSelectedColor`, else RGB 0x95B507 without a configuration.
platform::Color selectedNavigationItemColor(const std::shared_ptr<const Configuration>& configuration);

}  // namespace brenvold
