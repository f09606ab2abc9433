// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "platform/foundation/AttributedString.h"
#include "platform/foundation/Color.h"
#include "platform/foundation/Font.h"

namespace platform {
namespace {

// Checks the value types behind styled text: colours read from hex digits, fonts whose traits
// follow from their name, and strings whose attributes are kept as runs. The tests share no state;
// each builds its values through factory functions and compares fields directly. The attributed
// string is built up step by step, so its later checks depend on the order of the earlier edits.
TEST(Color, HexLuminanceAndAlpha) {
  EXPECT_EQ(Color::fromHex("#3C3C3C"), Color::rgba(0x3C / 255.0, 0x3C / 255.0, 0x3C / 255.0));
  EXPECT_EQ(Color::fromHex("95b507")->alpha, 1);
  // With eight digits the last pair is the alpha: 80 in hex is 128, so 128 / 255. With six digits
  // alpha is 1.
  EXPECT_EQ(Color::fromHex("FF000080")->alpha, 128 / 255.0);
  for (const char* bad : {"", "#12345", "GG0000", "#1234567"}) EXPECT_FALSE(Color::fromHex(bad)) << bad;
  EXPECT_DOUBLE_EQ(Color::whiteColor().luminance(), 1);
  EXPECT_LT(Color::rgba(0, 0, 1).luminance(), Color::rgba(0, 1, 0).luminance());
  EXPECT_EQ(Color::black().withAlpha(0.4).alpha, 0.4);
}

TEST(Font, NamedFontsTakeTheirTraitsFromTheName) {
  EXPECT_TRUE(Font::named("Helvetica-Bold", 12).isBold());
  Font boldItalic = Font::named("HelveticaNeue-BoldItalic", 12);
  EXPECT_TRUE(boldItalic.isBold());
  EXPECT_TRUE(boldItalic.italic);
  EXPECT_FALSE(Font::named("Menlo", 12).isBold());
  EXPECT_EQ(Font::systemFont(10).withSize(20).pointSize, 20);
  EXPECT_DOUBLE_EQ(Font::systemFont(10).lineHeight(), 12);
}

TEST(AttributedString, AttributesMergeOverRangesAndRunsStayDisjoint) {
  AttributedString text("Hello world", TextAttributes{Font::systemFont(12)});
  TextAttributes yellow;
  yellow.backgroundColor = Color::rgba(1, 1, 0);
  text.addAttributes(yellow, 6, 5);
  TextAttributes struck;
  struck.strikethroughStyle = 2;
  text.addAttributes(struck, 4, 100);  // clipped to the end

  // The edits cut the 11 characters at 4 and 6: 0 to 4 has the font alone, 4 to 6 adds the strike,
  // 6 to 11 has strike and background.
  ASSERT_EQ(text.runs().size(), 3u);
  EXPECT_EQ(text.runs()[0].length, 4u);
  EXPECT_EQ(text.runs()[1].location, 4u);
  EXPECT_EQ(text.runs()[1].length, 2u);
  EXPECT_FALSE(text.attributesAt(5).backgroundColor);
  EXPECT_EQ(text.attributesAt(7).backgroundColor, Color::rgba(1, 1, 0));
  EXPECT_EQ(text.attributesAt(7).strikethroughStyle, 2);
  EXPECT_EQ(text.attributesAt(0).font, Font::systemFont(12));

  AttributedString more(" again");
  text.append(more);
  EXPECT_EQ(text.string(), "Hello world again");
  // Index 12 lies in the appended text, which keeps its own lack of a font and does not take over
  // the one before it.
  EXPECT_FALSE(text.attributesAt(12).font);
}

}  // namespace
}  // namespace platform
