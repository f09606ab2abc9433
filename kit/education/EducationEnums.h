// SPDX-License-Identifier: Apache-2.0
#pragma once

// The string enumerations shared by the lesson, student and template records. Each decodes a
// value it does not know (another text, null, a number) as its `unknown` case and writes that
// case back as "unknown".

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Severity of a problem in a lesson. No ordering: the server sends the most severe level ready-made.
enum class ProblemLevel { nothing, info, warning, error, unknown };

/// Whether a lesson (or its template) is a regular lesson or an exam.
enum class LessonType { regular, exam, unknown };

/// Lifecycle state of a lesson: preparation, then active after START, finished after STOP.
enum class LessonStatus { preparation, active, finished, unknown };

/// A student's state within a lesson.
enum class StudentStatus { active, inactive, unknown };

/// A problem of a lesson as a whole.
enum class GeneralLessonProblem { notEnoughVppLicenses, unknown };

/// Every general lesson problem is a warning.
constexpr ProblemLevel problemLevel(GeneralLessonProblem) { return ProblemLevel::warning; }

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::ProblemLevel> {
  using E = brenvoldkit::ProblemLevel;
  static constexpr std::array cases{
      std::pair{E::nothing, std::string_view{"NOTHING"}}, std::pair{E::info, std::string_view{"INFO"}},
      std::pair{E::warning, std::string_view{"WARNING"}}, std::pair{E::error, std::string_view{"ERROR"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::LessonType> {
  using E = brenvoldkit::LessonType;
  static constexpr std::array cases{
      std::pair{E::regular, std::string_view{"REGULAR"}},
      std::pair{E::exam, std::string_view{"EXAM"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::LessonStatus> {
  using E = brenvoldkit::LessonStatus;
  static constexpr std::array cases{
      std::pair{E::preparation, std::string_view{"PREPARATION"}},
      std::pair{E::active, std::string_view{"ACTIVE"}},
      std::pair{E::finished, std::string_view{"FINISHED"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::StudentStatus> {
  using E = brenvoldkit::StudentStatus;
  static constexpr std::array cases{
      std::pair{E::active, std::string_view{"ACTIVE"}},
      std::pair{E::inactive, std::string_view{"INACTIVE"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::GeneralLessonProblem> {
  using E = brenvoldkit::GeneralLessonProblem;
  static constexpr std::array cases{
      std::pair{E::notEnoughVppLicenses, std::string_view{"NOT_ENOUGH_VPP_LICENSES"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
