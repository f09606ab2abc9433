// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentStatusColors.h"

#include <gtest/gtest.h>

#include "app/config/ColorHex.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"

namespace brenvold {
namespace {

using brenvoldkit::ProblemLevel;

// Checks the colours, icons and legend that tell a teacher how a student is doing. The first test
// compares the colours as packed ARGB numbers, then takes the problem levels through both the icon
// name and the loaded image, so the two lookups cannot drift apart. The second reads the legend's
// sections and compares titles and texts with the bundle's own strings, which keeps it independent
// of the language.
TEST(StudentStatusColorsTest, ColoursAndIconsOfStatesAndLevels) {
  const struct {
    const char* state;
    const platform::Color& color;
    std::uint32_t argb;
  } colours[] = {
      {"no problem", StudentStatusColors::noProblem(), 0xFF4E81E9},
      {"no problem in an exam", StudentStatusColors::noProblemInExam(), 0xFF7F4EB6},  // opaque: 0x7F is red
      {"inactive", StudentStatusColors::inactive(), 0xFF868686},
      {"warning", StudentStatusColors::warning(), 0xFFEEC200},
      {"error", StudentStatusColors::error(), 0xFFCC0000},
  };
  for (const auto& c : colours) EXPECT_EQ(argbHex(c.color), c.argb) << c.state;
  EXPECT_EQ(&StudentStatusColors::warning(), &StudentStatusColors::warning());  // made once

  platform::ui::Image::resetCatalogForTesting();
  const struct {
    ProblemLevel level;
    std::optional<std::string> icon;
  } icons[] = {
      {ProblemLevel::nothing, std::nullopt},     {ProblemLevel::info, "ic_info_i"},
      {ProblemLevel::warning, "ic_exclamation"}, {ProblemLevel::error, "ic_exclamation"},
      {ProblemLevel::unknown, std::nullopt},
  };
  for (const auto& i : icons) {
    EXPECT_EQ(statusIconName(i.level), i.icon) << static_cast<int>(i.level);
    const auto image = statusIcon(i.level);
    // For nothing and unknown there is no image at all, so the null check turns that into the same
    // nullopt the table expects for the name.
    EXPECT_EQ(image ? image->name() : std::nullopt, i.icon) << static_cast<int>(i.level);
  }
}

TEST(StudentStatusColorsTest, LegendExplainsEachColourInTwoSections) {
  const auto sections = StudentStatusLegend::sections();
  ASSERT_EQ(sections.size(), 2u);
  const auto text = [](const char* key) { return platform::Bundle::main().localizedString(key); };
  EXPECT_EQ(sections[0].title, text("Active"));
  EXPECT_EQ(sections[0].footer, text("student_status_legend_active_footer"));
  ASSERT_EQ(sections[0].cells.size(), 4u);
  // The second cell of the active section explains the in-exam colour; the order of the cells
  // matters here.
  EXPECT_EQ(argbHex(sections[0].cells[1].color), 0xFF7F4EB6u);
  EXPECT_EQ(sections[0].cells[3].description, text("student_status_legend_error_description"));
  EXPECT_EQ(sections[1].title, text("Inactive"));
  // The inactive section has no footer, so a reader of sections must allow for its absence.
  EXPECT_FALSE(sections[1].footer);
  ASSERT_EQ(sections[1].cells.size(), 1u);
  EXPECT_EQ(argbHex(sections[1].cells[0].color), 0xFF868686u);
}

}  // namespace
}  // namespace brenvold
