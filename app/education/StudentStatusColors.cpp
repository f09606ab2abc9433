// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentStatusColors.h"

#include "app/config/ColorHex.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"

namespace brenvold {

// Holds the palette of student states, picks the icon for a problem level and pairs the palette
// with the legend's texts. Each colour is a function-local static: the first call builds it, and
// later calls return a reference to the same object, which other code compares against. The legend
// copies the colours into its elements.
const platform::Color& StudentStatusColors::noProblem() {
  static const platform::Color color = colorWithARGBHex(0xFF4E81E9);
  return color;
}

const platform::Color& StudentStatusColors::noProblemInExam() {
  // The value has no alpha digits, so it needs the RGB helper; read as ARGB, 0x7F4EB6 would have
  // 0x00 as its top byte, a fully transparent colour.
  static const platform::Color color = colorWithRGBHex(0x7F4EB6);
  return color;
}

const platform::Color& StudentStatusColors::inactive() {
  static const platform::Color color = colorWithARGBHex(0xFF868686);
  return color;
}

const platform::Color& StudentStatusColors::warning() {
  static const platform::Color color = colorWithARGBHex(0xFFEEC200);
  return color;
}

const platform::Color& StudentStatusColors::error() {
  static const platform::Color color = colorWithARGBHex(0xFFCC0000);
  return color;
}

std::optional<std::string> statusIconName(brenvoldkit::ProblemLevel level) {
  switch (level) {
    case brenvoldkit::ProblemLevel::info:
      return "ic_info_i";
    case brenvoldkit::ProblemLevel::warning:
    case brenvoldkit::ProblemLevel::error:
      return "ic_exclamation";
    case brenvoldkit::ProblemLevel::nothing:
    case brenvoldkit::ProblemLevel::unknown:
      return std::nullopt;
  }
  // Reached only by a value that matches none of the cases, such as one cast from an integer.
  return std::nullopt;
}

std::shared_ptr<const platform::ui::Image> statusIcon(brenvoldkit::ProblemLevel level) {
  const auto name = statusIconName(level);
  return name ? platform::ui::Image::named(*name) : nullptr;
}

// The order of sections and cells here is the order on the legend screen, whose table callbacks
// index straight into this list.
std::vector<StudentStatusLegend::Section> StudentStatusLegend::sections() {
  const auto localized = [](const char* key) { return platform::Bundle::main().localizedString(key); };
  return {
      {localized("Active"),
       localized("student_status_legend_active_footer"),
       {{StudentStatusColors::noProblem(), localized("student_status_legend_no_problem_description")},
        {StudentStatusColors::noProblemInExam(), localized("student_status_legend_no_problem_exam_description")},
        {StudentStatusColors::warning(), localized("student_status_legend_warning_description")},
        {StudentStatusColors::error(), localized("student_status_legend_error_description")}}},
      {localized("Inactive"),
       std::nullopt,
       {{StudentStatusColors::inactive(), localized("student_status_legend_inactive_description")}}},
  };
}

}  // namespace brenvold
