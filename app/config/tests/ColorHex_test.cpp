// SPDX-License-Identifier: Apache-2.0
#include "app/config/ColorHex.h"

#include <gtest/gtest.h>

#include "app/config/Configuration.h"

namespace brenvold {
namespace {

using platform::Color;

// Checks the colour helpers: parsing of hex numbers, hex texts, CSS names and brace lists, the way
// back to text, and the arithmetic that derives new colours. Expected values are mostly built with
// colorWithRGBHex, so the first test pins that function to plain channel fractions before the
// others lean on it. Channels are fractions from 0 to 1, and results beyond that range are
// expected to be capped.
TEST(ColorHexTest, HexNumbersAndTexts) {
  EXPECT_EQ(colorWithRGBHex(0x95B507), Color::rgba(149 / 255.0f, 181 / 255.0f, 7 / 255.0f));
  EXPECT_EQ(colorWithRGBHex(0xFF123456), colorWithRGBHex(0x123456));  // bits above 24 ignored
  // The top byte is alpha: 0x80 is 128, so 128 / 255.
  EXPECT_EQ(colorWithARGBHex(0x80FF0000), Color::rgba(1, 0, 0, 128 / 255.0f));

  struct Case {
    const char* text;
    std::optional<std::uint32_t> rgb;
  };
  // A prefix and leading blanks are skipped and scanning stops at the first foreign character;
  // none is expected only when no digit was read at all.
  for (const auto& c : std::vector<Case>{{"95B507", 0x95B507},
                                         {"0x95B507", 0x95B507},
                                         {"  0x95b507", 0x95B507},
                                         {"95B507zz", 0x95B507},  // stops at the first non-digit
                                         {"#95B507", std::nullopt},
                                         {"", std::nullopt},
                                         {"0x", 0x000000},  // the scanner reads the 0 and stops at the x
                                         {"green", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    auto rgb = colorWithRGBHexString(c.text);
    EXPECT_EQ(rgb, c.rgb ? std::optional(colorWithRGBHex(*c.rgb)) : std::nullopt);
  }
  EXPECT_EQ(colorWithARGBHexString("0x80FF0000"), colorWithARGBHex(0x80FF0000));
  EXPECT_EQ(colorWithARGBHexString("#80FF0000"), std::nullopt);
}

TEST(ColorHexTest, CssKeywordsAreLevelThreeLowerCaseOnly) {
  EXPECT_EQ(colorNameCount(), 147u);
  EXPECT_EQ(colorWithName("gray"), colorWithRGBHex(0x808080));
  EXPECT_EQ(colorWithName("grey"), colorWithRGBHex(0x808080));
  EXPECT_EQ(colorWithName("aliceblue"), colorWithRGBHex(0xF0F8FF));
  EXPECT_EQ(colorWithName("yellowgreen"), colorWithRGBHex(0x9ACD32));
  EXPECT_EQ(colorWithName("Gray"), std::nullopt);
  EXPECT_EQ(colorWithName("Gray"), std::nullopt);  // now from the cache
  EXPECT_EQ(colorWithName("rebeccapurple"), std::nullopt);
  EXPECT_EQ(colorWithName("blue"), colorWithName("blue"));
  // A search that tried shorter names first could stop at "blue".
  EXPECT_EQ(searchForColorByName("lightblue"), colorWithRGBHex(0xADD8E6));  // not "blue" inside it
  EXPECT_EQ(colorWithName(""), std::nullopt);
}

TEST(ColorHexTest, LuminanceAndHexOutput) {
  EXPECT_NEAR(luminance(Color::whiteColor()), 1, 1e-6);
  EXPECT_EQ(luminance(Color::black()), 0);
  // Capping and rounding at once: 1.2 becomes FF, -0.1 becomes 00, and 0.5 * 255 = 127.5 rounds up
  // to 80 for both green and alpha.
  EXPECT_EQ(argbHex(Color::rgba(1.2, 0.5, -0.1, 0.5)), 0x80FF8000u);
  EXPECT_EQ(argbHex(colorWithARGBHex(0x12345678)), 0x12345678u);
  EXPECT_EQ(hexStringFromColor(colorWithRGBHex(0x0A0B0C)), "0A0B0C");
  EXPECT_EQ(stringFromColor(Color::rgba(1, 0.5, 0, 1)), "{1.000, 0.500, 0.000, 1.000}");
  EXPECT_EQ(colorWithString("{1.000, 0.500, 0.000, 1.000}"), Color::rgba(1, 0.5, 0, 1));
  // Two numbers are grey level and alpha, four are red, green, blue and alpha; three fit neither
  // form, and the braces are required.
  EXPECT_EQ(colorWithString("{0.5, 1}"), Color::white(0.5, 1));
  EXPECT_EQ(colorWithString("{0.5, 1, 1}"), std::nullopt);
  EXPECT_EQ(colorWithString("0.5, 1"), std::nullopt);
}

TEST(ColorHexTest, DerivedColours) {
  EXPECT_EQ(colorByInversLuminanceMapping(Color::whiteColor()), Color::black());
  // This variant turns black into a light grey, not into full white as a plain inversion would.
  EXPECT_EQ(colorByInvers2LuminanceMapping(Color::black()), colorWithRGBHex(0xE0E0E0));
  // Red shows the cap, 0.8 + 0.4 = 1.2 giving 1; alpha is added as well, 1 + 0.
  EXPECT_EQ(colorByAdding(Color::rgba(0.8, 0.2, 0, 1), Color::rgba(0.4, 0.2, 0, 0)), Color::rgba(1, 0.4, 0, 1));
  // Red has hue 0 degrees, so 120 more lands on green.
  EXPECT_EQ(argbHex(colorByAddingHue(colorWithRGBHex(0xFF0000), 120)), 0xFF00FF00u);
  EXPECT_EQ(colorByAddingHue(Color::clear(), 120), Color::clear());
  // One value for red, green and blue; alpha stays.
  const auto half = Color::rgba(0.5, 0.25, 1, 0.5);
  // Blue would be 2 and is capped at 1.
  EXPECT_EQ(colorByMultiplyingBy(half, 2.0), Color::rgba(1, 0.5, 1, 0.5));
  EXPECT_EQ(colorByAdding(half, 0.5), Color::rgba(1, 0.75, 1, 0.5));
  // Lightening raises only channels below 0.4, here green; darkening lowers only those above it,
  // here red and blue.
  EXPECT_EQ(colorByLighteningTo(half, 0.4), Color::rgba(0.5, 0.4, 1, 0.5));
  EXPECT_EQ(colorByDarkeningTo(half, 0.4), Color::rgba(0.4, 0.25, 0.4, 0.5));

  // Without a configuration the built-in tint is the answer.
  EXPECT_EQ(selectedNavigationItemColor(nullptr), colorWithRGBHex(0x95B507));
  auto configuration = std::make_shared<Configuration>();
  configuration->setNavBarSelectedColor(colorWithRGBHex(0x112233));
  EXPECT_EQ(selectedNavigationItemColor(configuration), colorWithRGBHex(0x112233));
}

}  // namespace
}  // namespace brenvold
