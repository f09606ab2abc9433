// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/education/EducationEnums.h"
#include "platform/foundation/Color.h"

namespace platform::ui {
class Image;
}

namespace brenvold {

/// The colours of a student's state in a running lesson, made once on first use.
class StudentStatusColors {
 public:
  /// Active without problem; also the info and unknown levels. ARGB 0xFF4E81E9.
  static const platform::Color& noProblem();
  /// Active without problem in an exam lesson. RGB 0x7F4EB6 (opaque: 0x7F is its red).
  static const platform::Color& noProblemInExam();
  /// Inactive. ARGB 0xFF868686.
  static const platform::Color& inactive();
  /// The warning level. ARGB 0xFFEEC200.
  static const platform::Color& warning();
  /// The error level. ARGB 0xFFCC0000.
  static const platform::Color& error();
};

/// The name of the image that stands for a problem level: "ic_info_i" for info, "ic_exclamation"
/// for warning and error, none for nothing and unknown.
std::optional<std::string> statusIconName(brenvoldkit::ProblemLevel level);
/// That image from the application's images; nullptr without one.
std::shared_ptr<const platform::ui::Image> statusIcon(brenvoldkit::ProblemLevel level);

/// The rows of the status legend: each colour with its localized explanation, in two sections.
struct StudentStatusLegend {
  struct Element {
    platform::Color color;
    std::string description;
  };
  struct Section {
    std::string title;
    std::optional<std::string> footer;
    std::vector<Element> cells;
  };

  /// "Active" (with its footer) holding no problem, exam, warning and error; "Inactive" without
  /// footer. Texts localized at each call.
  static std::vector<Section> sections();
};

}  // namespace brenvold
