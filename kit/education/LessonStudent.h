// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/education/EducationEnums.h"
#include "kit/education/LessonDevice.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One student in a running lesson, as the server reports it: state, devices and problems.
/// "studentDevices" and "studentProblems" are required keys and always written; the rest is
/// optional, without defaults.
struct LessonStudent {
  enum class StudentProblem { hasNoDevice, activeInOtherLesson, unknown };

  std::optional<std::string> studentUuid;
  std::optional<StudentStatus> studentStatus;
  /// The lesson the student is active in.
  std::optional<std::string> activeLessonUuid;
  std::vector<LessonDevice> studentDevices;
  std::vector<StudentProblem> studentProblems;
  /// Computed by the server.
  std::optional<ProblemLevel> mostSevereProblemLevel;

  friend bool operator==(const LessonStudent&, const LessonStudent&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("studentUuid", r.studentUuid);
    f("studentStatus", r.studentStatus);
    f("activeLessonUuid", r.activeLessonUuid);
    f("studentDevices", r.studentDevices);
    f("studentProblems", r.studentProblems);
    f("mostSevereProblemLevel", r.mostSevereProblemLevel);
  }
};

/// Every student problem is an error, an unknown one too.
constexpr ProblemLevel problemLevel(LessonStudent::StudentProblem) { return ProblemLevel::error; }
/// The user-facing sentence, looked up in the application's strings on every call; "" for `unknown`.
std::string description(LessonStudent::StudentProblem problem);

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::LessonStudent::StudentProblem> {
  using E = brenvoldkit::LessonStudent::StudentProblem;
  static constexpr std::array cases{
      std::pair{E::hasNoDevice, std::string_view{"HAS_NO_DEVICE"}},
      std::pair{E::activeInOtherLesson, std::string_view{"ACTIVE_IN_OTHER_LESSON"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
