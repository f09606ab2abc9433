// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/accounts/UserGroupInfo.h"
#include "kit/education/EducationEnums.h"
#include "platform/foundation/Color.h"

namespace brenvold {

class ActiveLesson;

/// One student as a tile of the students grid shows it: the student's state in the lesson, the
/// most severe problem the server reports for the student, and the names the tile prints.
class StudentInLesson {
 public:
  StudentInLesson() = default;
  /// The student in the lesson of `activeLesson` (may be absent): a student without an entry in
  /// the lesson's states stays ACTIVE without problem, whatever the lesson reports about them.
  StudentInLesson(std::optional<brenvoldkit::UserGroupInfo> student, const ActiveLesson* activeLesson);

  brenvoldkit::StudentStatus studentStatus = brenvoldkit::StudentStatus::active;
  std::optional<brenvoldkit::UserGroupInfo> student;
  bool isExam = false;
  brenvoldkit::ProblemLevel mostSevereProblemLevel = brenvoldkit::ProblemLevel::nothing;

  /// The name's first word (split at every space, empty words counted); "Unknown" without a name.
  std::string givenName() const;
  /// The name's second word; "Unknown" without one.
  std::string surname() const;
  /// The upper-cased first characters of `givenName` and `surname`, "U" for a missing one.
  std::string initials() const;
  /// The tile colour: inactive, else the exam colour without problem in an exam, else the level's
  /// colour (warning, error), else no problem.
  platform::Color color() const;
};

/// The name of a student state colour as the screen text shows it: "no problem", "exam",
/// "inactive", "warning", "error"; "" for any other colour.
std::string studentStatusColorName(const platform::Color& color);

}  // namespace brenvold
