// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing/HeapPeak.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenText.h"

namespace platform::ui::testing {
namespace {

// What a text holds reaches the terminal as text: nothing in it can move the cursor, clear the
// screen, turn the line around, hide or break it.
TEST(ScreenTextTest, ControlsFormatCharactersSeparatorsAndStrayBytesAreWrittenOut) {
  const struct {
    std::string text;
    std::string quoted;
    std::string asLines;
  } cases[] = {
      {"plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80", "\"plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80\"",
       "plain \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\"", "say \"hi\" \\ there"},
      {"a\nb\tc", "\"a\\nb\\tc\"", "a\nb\\u0009c"},
      {"\x1b[2J\r\x07\x7f", "\"\\u001b[2J\\u000d\\u0007\\u007f\"", "\\u001b[2J\\u000d\\u0007\\u007f"},
      {std::string("nul\0", 4), "\"nul\\u0000\"", "nul\\u0000"},
      // C1 controls (U+0080..U+009F); U+00A0 is a character.
      {"\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "\"\\u0080\\u009b\\u009f\xc2\xa0\"", "\\u0080\\u009b\\u009f\xc2\xa0"},
      // Embeddings and overrides U+202A..U+202E, isolates U+2066..U+2069; their neighbours U+202F
      // (a space) and U+2065 (unassigned) stay.
      {"\xe2\x80\xaa\xe2\x80\xae\xe2\x80\xaf", "\"\\u202a\\u202e\xe2\x80\xaf\"", "\\u202a\\u202e\xe2\x80\xaf"},
      {"\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9", "\"\xe2\x81\xa5\\u2066\\u2069\"", "\xe2\x81\xa5\\u2066\\u2069"},
      // The other marks that turn text around: left-to-right, right-to-left and Arabic letter mark.
      {"g\xe2\x80\x8eh\xe2\x80\x8fi\xd8\x9cj", "\"g\\u200eh\\u200fi\\u061cj\"", "g\\u200eh\\u200fi\\u061cj"},
      // Line and paragraph separators break no line of the screen, quoted or not.
      {"g\xe2\x80\xa8h\xe2\x80\xa9i", "\"g\\u2028h\\u2029i\"", "g\\u2028h\\u2029i"},
      // Every other format character: invisible ones (zero width space and joiner, byte order mark,
      // soft hyphen, word joiner, deprecated U+206A) and those past U+FFFF (a language tag, a
      // musical format mark); spaces, hyphens and symbols beside them stay.
      {"\xe2\x80\x8b\xe2\x80\x8d\xef\xbb\xbf\xc2\xad\xe2\x81\xa0\xe2\x81\xaa",
       "\"\\u200b\\u200d\\ufeff\\u00ad\\u2060\\u206a\"", "\\u200b\\u200d\\ufeff\\u00ad\\u2060\\u206a"},
      {"\xf3\xa0\x80\x81\xf0\x9d\x85\xb3", "\"\\U000e0001\\U0001d173\"", "\\U000e0001\\U0001d173"},
      {"\xe2\x80\x8a\xe2\x80\x90\xc2\xac\xef\xbb\xbe", "\"\xe2\x80\x8a\xe2\x80\x90\xc2\xac\xef\xbb\xbe\"",
       "\xe2\x80\x8a\xe2\x80\x90\xc2\xac\xef\xbb\xbe"},
      // No UTF-8: a lone C1 byte, a cut sequence, an overlong ESC, a surrogate, past U+10FFFF.
      {"\x9b"
       "1m",
       "\"\\x9b1m\"", "\\x9b1m"},
      {"\xe2\x80", "\"\\xe2\\x80\"", "\\xe2\\x80"},
      {"\xc0\x9b", "\"\\xc0\\x9b\"", "\\xc0\\x9b"},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\"", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\"", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenText::quote(c.text), c.quoted) << c.quoted;
    EXPECT_EQ(ScreenText::escapeControls(c.text), c.asLines) << c.quoted;
  }
}

// Every line of the screen passes through the escaping, also what a view shows unquoted.
TEST(ScreenTextTest, AViewsLineHoldsNoControlCharacter) {
  auto label = std::make_shared<Label>();
  label->setAccessibilityIdentifier("name\x1b]0;title\x07");
  label->setText(
      "N\xe2\x80\xae"
      "AME\n\x1b[2J");
  EXPECT_EQ(ScreenText::render(*label), "Label #name\\u001b]0;title\\u0007 \"N\\u202eAME\\n\\u001b[2J\"\n");
}

// A long name is shown whole, on its line at its depth, and written into the screen once: the render
// asks the heap for about twice the name's length in all (the label's quoted text and the screen),
// however deep the label lies, not for a copy per step of the line or per level.
TEST(ScreenTextTest, ALongNameIsWrittenIntoTheScreenOnce) {
  const std::string name(std::size_t{4} << 20, 'n');
  auto top = std::make_shared<View>();
  top->setAccessibilityIdentifier("top");
  auto parent = top;
  std::string expected = "View #top\n";
  for (int depth = 1; depth <= 8; ++depth) {
    auto level = std::make_shared<View>();
    level->setAccessibilityIdentifier("level");
    parent->addSubview(level);
    expected += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "View #level\n";
    parent = level;
  }
  auto label = std::make_shared<Label>();
  label->setText(name);
  parent->addSubview(label);
  expected += std::string(18, ' ') + "Label \"" + name + "\"\n";
  EXPECT_EQ(ScreenText::render(*top), expected);
  std::optional<std::size_t> taken;
  std::string shown;
  {
    const platform::testing::HeapPeak heap;
    shown = ScreenText::render(*top);
    taken = heap.taken();
  }
  EXPECT_EQ(shown.size(), expected.size());
  if (taken) EXPECT_LE(*taken, 3 * name.size()) << "bytes asked of the heap for a name of " << name.size();
}

}  // namespace
}  // namespace platform::ui::testing
