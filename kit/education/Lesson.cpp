// SPDX-License-Identifier: Apache-2.0
#include "kit/education/Lesson.h"

namespace brenvoldkit {

// Sets a lesson's starting values, sorts its students by state and makes the two kinds of
// duplicate.
Lesson::Lesson() {
  // Inherited fields cannot appear in this constructor's initialiser list, hence the assignments.
  type_ = LessonType::regular;
  allowCamera_ = true;
}

std::vector<std::string> Lesson::studentsIn(StudentStatus wanted) const {
  std::vector<std::string> out;
  for (const auto& [student, status] : students_) {
    if (status == wanted) out.push_back(student);
  }
  return out;
}

std::vector<std::string> Lesson::activeStudents() const { return studentsIn(StudentStatus::active); }
std::vector<std::string> Lesson::inactiveStudents() const { return studentsIn(StudentStatus::inactive); }

std::shared_ptr<Lesson> Lesson::copy() const {
  // Starts from the constructor's defaults, so whatever the preset leaves out stays initial.
  auto lesson = std::make_shared<Lesson>();
  lesson->copyPresetFrom(*this);
  return lesson;
}

// Uses new because std::make_shared cannot reach the private copy constructor.
std::shared_ptr<Lesson> Lesson::clone() const { return std::shared_ptr<Lesson>(new Lesson(*this)); }

}  // namespace brenvoldkit
