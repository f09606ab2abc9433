// SPDX-License-Identifier: Apache-2.0
#include "app/config/ColorHex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "app/config/Configuration.h"

namespace brenvold {
namespace {

// Converts colours to and from numbers, hexadecimal texts, keywords and brace lists, and derives
// new colours from given ones. Texts go through scanHex into a number, which colorWithRGBHex or
// colorWithARGBHex splits into components; the way back goes through componentByte and rgbHex.
// Keywords are searched in one packed string, and colorWithName remembers the results in a cache
// behind a mutex, the only state that changes here. The derived colours are computed from their
// arguments, by luminance, by channel or by turning the hue.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Direct comparisons keep the result independent of the C locale, and a negative char needs no
// cast as it would for isspace.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

/// Scans a hexadecimal number as the platform's scanner does; none when the text has none.
std::optional<std::uint32_t> scanHex(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  // The prefix is skipped only when a digit follows it. "0x" alone or "0xg" therefore reads its
  // "0" as the number and stops at the "x", giving 0 and not none. The size test comes first so
  // that the third character exists when it is read.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  // Past this point there is at least one digit, so the loop below always yields a real number.
  if (i >= text.size() || hexDigit(text[i]) < 0) return std::nullopt;
  // 64 bits leave room for one more digit: the value is at most 0xFFFFFFFF before each step, and
  // 16 times that plus 15 still fits. "123456789" exceeds the cap at its ninth digit and becomes
  // 0xFFFFFFFF, where further digits keep it.
  std::uint64_t value = 0;
  for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
    // Too many digits saturate, as the platform's scanner does.
    value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(hexDigit(text[i])), 0xFFFFFFFFu);
  }
  return static_cast<std::uint32_t>(value);
}

// The mask lets callers shift without masking: for 0x112233, a shift by 8 passes 0x1122 and 0x22
// is kept.
double hexComponent(std::uint32_t byte) { return static_cast<double>(static_cast<float>(byte & 0xFF) / 255.0f); }

// Clamping comes before the conversion, so the result fits a byte and can be shifted into place
// without touching its neighbours. Halves round up: 0.5 * 255 = 127.5 gives 128.
std::uint32_t componentByte(double value) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

/// The CSS Color Level 3 keywords: ",name#rrggbb" entries.
constexpr std::string_view kColorNames =
    ",aliceblue#f0f8ff,antiquewhite#faebd7,aqua#00ffff,aquamarine#7fffd4,azure#f0ffff,beige#f5f5dc"
    ",bisque#ffe4c4,black#000000,blanchedalmond#ffebcd,blue#0000ff,blueviolet#8a2be2,brown#a52a2a"
    ",burlywood#deb887,cadetblue#5f9ea0,chartreuse#7fff00,chocolate#d2691e,coral#ff7f50"
    ",cornflowerblue#6495ed,cornsilk#fff8dc,crimson#dc143c,cyan#00ffff,darkblue#00008b,darkcyan#008b8b"
    ",darkgoldenrod#b8860b,darkgray#a9a9a9,darkgreen#006400,darkgrey#a9a9a9,darkkhaki#bdb76b"
    ",darkmagenta#8b008b,darkolivegreen#556b2f,darkorange#ff8c00,darkorchid#9932cc,darkred#8b0000"
    ",darksalmon#e9967a,darkseagreen#8fbc8f,darkslateblue#483d8b,darkslategray#2f4f4f"
    ",darkslategrey#2f4f4f,darkturquoise#00ced1,darkviolet#9400d3,deeppink#ff1493,deepskyblue#00bfff"
    ",dimgray#696969,dimgrey#696969,dodgerblue#1e90ff,firebrick#b22222,floralwhite#fffaf0"
    ",forestgreen#228b22,fuchsia#ff00ff,gainsboro#dcdcdc,ghostwhite#f8f8ff,gold#ffd700,goldenrod#daa520"
    ",gray#808080,green#008000,greenyellow#adff2f,grey#808080,honeydew#f0fff0,hotpink#ff69b4"
    ",indianred#cd5c5c,indigo#4b0082,ivory#fffff0,khaki#f0e68c,lavender#e6e6fa,lavenderblush#fff0f5"
    ",lawngreen#7cfc00,lemonchiffon#fffacd,lightblue#add8e6,lightcoral#f08080,lightcyan#e0ffff"
    ",lightgoldenrodyellow#fafad2,lightgray#d3d3d3,lightgreen#90ee90,lightgrey#d3d3d3,lightpink#ffb6c1"
    ",lightsalmon#ffa07a,lightseagreen#20b2aa,lightskyblue#87cefa,lightslategray#778899"
    ",lightslategrey#778899,lightsteelblue#b0c4de,lightyellow#ffffe0,lime#00ff00,limegreen#32cd32"
    ",linen#faf0e6,magenta#ff00ff,maroon#800000,mediumaquamarine#66cdaa,mediumblue#0000cd"
    ",mediumorchid#ba55d3,mediumpurple#9370db,mediumseagreen#3cb371,mediumslateblue#7b68ee"
    ",mediumspringgreen#00fa9a,mediumturquoise#48d1cc,mediumvioletred#c71585,midnightblue#191970"
    ",mintcream#f5fffa,mistyrose#ffe4e1,moccasin#ffe4b5,navajowhite#ffdead,navy#000080,oldlace#fdf5e6"
    ",olive#808000,olivedrab#6b8e23,orange#ffa500,orangered#ff4500,orchid#da70d6,palegoldenrod#eee8aa"
    ",palegreen#98fb98,paleturquoise#afeeee,palevioletred#db7093,papayawhip#ffefd5,peachpuff#ffdab9"
    ",peru#cd853f,pink#ffc0cb,plum#dda0dd,powderblue#b0e0e6,purple#800080,red#ff0000,rosybrown#bc8f8f"
    ",royalblue#4169e1,saddlebrown#8b4513,salmon#fa8072,sandybrown#f4a460,seagreen#2e8b57,seashell#fff5ee"
    ",sienna#a0522d,silver#c0c0c0,skyblue#87ceeb,slateblue#6a5acd,slategray#708090,slategrey#708090"
    ",snow#fffafa,springgreen#00ff7f,steelblue#4682b4,tan#d2b48c,teal#008080,thistle#d8bfd8,tomato#ff6347"
    ",turquoise#40e0d0,violet#ee82ee,wheat#f5deb3,white#ffffff,whitesmoke#f5f5f5,yellow#ffff00"
    ",yellowgreen#9acd32";

// The lock guards the map. An empty optional is a remembered miss, which differs from a name not
// yet asked for. The transparent comparator lets a string_view be looked up without building a
// string.
struct ColorNameCache {
  std::mutex lock;
  std::map<std::string, std::optional<platform::Color>, std::less<>> colors;
};

// A local static is built on the first call, and the language makes that safe when several threads
// arrive together.
ColorNameCache& colorNameCache() {
  static ColorNameCache cache;
  return cache;
}

// Products and sums can leave the range 0…1, for example 0.8 + 0.5, which ends as 1.
platform::Color clampedColor(double r, double g, double b, double a) {
  return platform::Color::rgba(std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0), std::clamp(b, 0.0, 1.0),
                               std::clamp(a, 0.0, 1.0));
}

}  // namespace

platform::Color colorWithRGBHex(std::uint32_t hex) {
  return platform::Color::rgba(hexComponent(hex >> 16), hexComponent(hex >> 8), hexComponent(hex), 1);
}

// Longer texts are accepted and only the low 24 bits count: "FF112233" gives the colour of
// 0x112233. Nine or more significant digits saturate and so give white.
std::optional<platform::Color> colorWithRGBHexString(std::string_view text) {
  auto value = scanHex(text);
  if (!value) return std::nullopt;
  return colorWithRGBHex(*value);
}

platform::Color colorWithARGBHex(std::uint32_t hex) { return colorWithRGBHex(hex).withAlpha(hexComponent(hex >> 24)); }

// A text of six digits has a zero top byte and therefore gives a fully transparent colour; opaque
// ones need the leading FF.
std::optional<platform::Color> colorWithARGBHexString(std::string_view text) {
  auto value = scanHex(text);
  if (!value) return std::nullopt;
  return colorWithARGBHex(*value);
}

std::optional<platform::Color> searchForColorByName(std::string_view name) {
  // Both separators belong to the key, so only whole names match: ",red#" does not hit "darkred"
  // or "orangered". This needs a comma before every entry in the table, including the first one
  // and those that begin a new line of the literal.
  std::string key = "," + std::string(name) + "#";
  auto at = kColorNames.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  // The key ends with "#", so its length leads straight to the six digits: "blue" reads "0000ff".
  auto value = scanHex(kColorNames.substr(at + key.size(), 6));
  if (!value) return std::nullopt;
  return colorWithRGBHex(*value);
}

std::optional<platform::Color> colorWithName(std::string_view name) {
  auto& cache = colorNameCache();
  // The lock is held through search and insertion, so two threads asking for the same new name do
  // not both search. The colour is returned by value, so nothing refers into the map after the
  // lock is released.
  std::lock_guard guard(cache.lock);
  if (auto it = cache.colors.find(name); it != cache.colors.end()) return it->second;
  auto color = searchForColorByName(name);
  cache.colors.emplace(std::string(name), color);
  return color;
}

// Every entry has exactly one "#", so counting them counts the names.
std::size_t colorNameCount() {
  return static_cast<std::size_t>(std::count(kColorNames.begin(), kColorNames.end(), '#'));
}

// The weights make pure green light (0.7152) and pure red dark (0.2126) for the mappings below,
// which split at 0.5.
double luminance(const platform::Color& color) {
  return 0.2126f * static_cast<float>(color.red) + 0.7152f * static_cast<float>(color.green) +
         0.0722f * static_cast<float>(color.blue);
}

// The byte is already an unsigned 32-bit number, so shifting it by 24 cannot run into a sign bit.
std::uint32_t argbHex(const platform::Color& color) { return componentByte(color.alpha) << 24 | rgbHex(color); }

std::uint32_t rgbHex(const platform::Color& color) {
  return componentByte(color.red) << 16 | componentByte(color.green) << 8 | componentByte(color.blue);
}

std::string hexStringFromColor(const platform::Color& color) {
  char text[16];
  // Zero padding keeps the width at six: blue gives "0000FF". An RGB value never needs more, so
  // the buffer has room to spare.
  std::snprintf(text, sizeof text, "%06X", rgbHex(color));
  return text;
}

// Three decimals are enough to get the same byte back: 17 / 255 is written as 0.067, and 0.067 *
// 255 = 17.085 rounds to 17.
std::string stringFromColor(const platform::Color& color) {
  char text[96];
  std::snprintf(text, sizeof text, "{%0.3f, %0.3f, %0.3f, %0.3f}", color.red, color.green, color.blue, color.alpha);
  return text;
}

std::optional<platform::Color> colorWithString(std::string_view text) {
  // The length test makes front and back valid for an empty text and keeps a single brace from
  // serving as both ends.
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::vector<double> values;
  std::string_view rest = text.substr(1, text.size() - 2);
  while (true) {
    auto comma = rest.find(',');
    // strtod needs a terminated string, which a view does not promise, hence the copy. Without a
    // further comma the part is the whole rest.
    std::string part(rest.substr(0, comma));
    char* end = nullptr;
    double value = std::strtod(part.c_str(), &end);
    // No number was read, as in "{}" or between the commas of "{1,,2}". A trailing comma ends here
    // too, because it leaves an empty last part.
    if (end == part.c_str()) return std::nullopt;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // The count picks the form: four values are red, green, blue and alpha, two are white and alpha.
  // One, three or more than four give none.
  if (values.size() == 4) return platform::Color::rgba(values[0], values[1], values[2], values[3]);
  if (values.size() == 2) return platform::Color::white(values[0], values[1]);
  return std::nullopt;
}

platform::Color colorByLuminanceMapping(const platform::Color& color) {
  return platform::Color::white(luminance(color), color.alpha);
}

platform::Color colorByInversLuminanceMapping(const platform::Color& color) {
  // Exactly 0.5 counts as dark and gives white. The alpha of the input plays no part.
  return luminance(color) > 0.5 ? platform::Color::black() : platform::Color::whiteColor();
}

platform::Color colorByInvers2LuminanceMapping(const platform::Color& color) {
  return colorWithRGBHex(luminance(color) > 0.5 ? 0x505050 : 0xE0E0E0);
}

platform::Color colorByInvers3LuminanceMapping(const platform::Color& color) {
  return luminance(color) > 0.5 ? colorWithRGBHex(0x505050) : platform::Color::whiteColor();
}

// The one-value form passes 1 as the alpha factor, which is how it leaves alpha unchanged; the sum
// below gets 0 for the same reason.
platform::Color colorByMultiplyingBy(const platform::Color& c, const platform::Color& f) {
  return clampedColor(c.red * f.red, c.green * f.green, c.blue * f.blue, c.alpha * f.alpha);
}

platform::Color colorByAdding(const platform::Color& c, const platform::Color& a) {
  return clampedColor(c.red + a.red, c.green + a.green, c.blue + a.blue, c.alpha + a.alpha);
}

// Each channel is taken from one of the two colours, so inputs within 0…1 need no clamp. The
// one-value form passes alpha 0 here and 1 for darkening, so that the colour's own alpha wins.
platform::Color colorByLighteningTo(const platform::Color& c, const platform::Color& o) {
  return platform::Color::rgba(std::max(c.red, o.red), std::max(c.green, o.green), std::max(c.blue, o.blue),
                               std::max(c.alpha, o.alpha));
}

platform::Color colorByDarkeningTo(const platform::Color& c, const platform::Color& o) {
  return platform::Color::rgba(std::min(c.red, o.red), std::min(c.green, o.green), std::min(c.blue, o.blue),
                               std::min(c.alpha, o.alpha));
}

platform::Color colorByAddingHue(const platform::Color& color, double degrees) {
  if (degrees == 0 || color.alpha == 0) return color;
  // Hue, lightness and saturation of the 8-bit channels.
  double r = componentByte(color.red) / 255.0, g = componentByte(color.green) / 255.0,
         b = componentByte(color.blue) / 255.0;
  double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
  double lightness = (maxC + minC) / 2;
  // Equal channels would make delta zero, and black or white also the divisor of the saturation,
  // so this return has to precede those divisions. The test uses the rounded bytes, so channels
  // that differ by less than a byte step may count as grey.
  if (maxC == minC) return color;  // grey: no hue to turn
  double delta = maxC - minC;
  double saturation = lightness > 0.5 ? delta / (2 - maxC - minC) : delta / (maxC + minC);
  // The hue is in sixths of the circle. The largest channel picks the base, 0 for red, 2 for green
  // and 4 for blue, and the other two shift it by up to one. Adding 6 keeps reds that lean towards
  // blue from going negative.
  double hue = maxC == r ? (g - b) / delta + (g < b ? 6 : 0) : maxC == g ? (b - r) / delta + 2 : (r - g) / delta + 4;
  hue = std::fmod(hue * 60 + degrees, 360);
  // fmod keeps the sign of its first argument: red turned by -90 gives -90 here and 270 after the
  // correction.
  if (hue < 0) hue += 360;
  // q is the largest and p the smallest channel value, and the turned colour keeps both. For pure
  // red, lightness 0.5 and saturation 1 give q = 1 and p = 0.
  double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  double p = 2 * lightness - q;
  auto channel = [&](double t) {
    // The argument can lie a third below 0 or above 1; adding 1 before fmod brings it into the
    // range from 0 up to 1. The value then climbs from p to q in the first sixth, stays at q until
    // one half, falls back by two thirds and rests at p.
    t = std::fmod(t + 1, 1);
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double h = hue / 360;
  // Red reads the curve a third of a turn ahead of green, and blue a third behind. Pure red turned
  // by 120 degrees has h = 1/3, so green reads q = 1 while red and blue come out at 0, which is
  // pure green. Alpha is passed on without rounding to a byte.
  return platform::Color::rgba(channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3), color.alpha);
}

platform::Color selectedNavigationItemColor(const std::shared_ptr<const Configuration>& configuration) {
  return configuration ? configuration->navBarSelectedColor() : colorWithRGBHex(0x95B507);
}

}  // namespace brenvold
