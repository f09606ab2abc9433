// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentInLesson.h"

#include <vector>

#include "app/education/ActiveLesson.h"
#include "app/education/StudentStatusColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextCompare.h"

namespace brenvold {

using brenvoldkit::ProblemLevel;
using brenvoldkit::StudentStatus;

namespace {

// Turns a student and a lesson into what a grid tile shows: name parts, initials and a colour. The
// constructor copies the exam flag, the state and the problem level out of the lesson once, and
// the name and colour methods compute from those fields at each call. Names are split at each
// single space. A colour is turned back into a word by comparing it with the shared state colours,
// so two states with an equal colour would get the same word.
std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const auto space = name.find(' ', from);
    // Two spaces in a row give an empty word: "A  B" becomes "A", "", "B", so the surname is empty
    // and its initial is "U".
    out.push_back(name.substr(from, space == std::string::npos ? std::string::npos : space - from));
    if (space == std::string::npos) return out;
    from = space + 1;
  }
}

std::string unknownName() { return platform::Bundle::main().localizedString("Unknown"); }

/// The first character of `text`, upper-cased; "U" for an empty text.
std::string initial(const std::string& text) {
  return text.empty() ? "U" : platform::localizedUppercase(platform::firstCharacter(text));
}

}  // namespace

StudentInLesson::StudentInLesson(std::optional<brenvoldkit::UserGroupInfo> student, const ActiveLesson* activeLesson)
    : student(std::move(student)) {
  // Without a lesson the field defaults stand: active, no exam, no problem.
  if (!activeLesson) return;
  const auto& lesson = *activeLesson->lesson;
  // Set before the student is looked up, so a tile without a student or without a state still
  // knows that it is in an exam.
  isExam = lesson.type() == brenvoldkit::LessonType::exam;
  if (!this->student || !this->student->uuid) return;
  const auto& uuid = *this->student->uuid;
  const auto state = lesson.students().find(uuid);
  if (state == lesson.students().end()) return;
  studentStatus = state->second;
  const auto information = lesson.studentInformation().find(uuid);
  if (information != lesson.studentInformation().end()) {
    mostSevereProblemLevel = information->second.mostSevereProblemLevel.value_or(ProblemLevel::nothing);
  }
}

std::string StudentInLesson::givenName() const {
  if (!student || !student->name) return unknownName();
  // `words` returns at least one element, even for an empty name, so `front` has something to
  // read.
  return words(*student->name).front();
}

std::string StudentInLesson::surname() const {
  if (!student || !student->name) return unknownName();
  const auto parts = words(*student->name);
  return parts.size() < 2 ? unknownName() : parts[1];
}

std::string StudentInLesson::initials() const {
  if (!student) return "UU";
  // A missing name part gives the first character of the localized "Unknown"; an empty part gives
  // the fixed "U".
  return initial(givenName()) + initial(surname());
}

platform::Color StudentInLesson::color() const {
  if (studentStatus == StudentStatus::inactive) return StudentStatusColors::inactive();
  if (mostSevereProblemLevel == ProblemLevel::nothing && isExam) return StudentStatusColors::noProblemInExam();
  if (mostSevereProblemLevel == ProblemLevel::warning) return StudentStatusColors::warning();
  if (mostSevereProblemLevel == ProblemLevel::error) return StudentStatusColors::error();
  // Info and unknown levels end here too, even in an exam, because the exam colour needs the level
  // `nothing`.
  return StudentStatusColors::noProblem();
}

std::string studentStatusColorName(const platform::Color& color) {
  if (color == StudentStatusColors::noProblem()) return "no problem";
  if (color == StudentStatusColors::noProblemInExam()) return "exam";
  if (color == StudentStatusColors::inactive()) return "inactive";
  if (color == StudentStatusColors::warning()) return "warning";
  if (color == StudentStatusColors::error()) return "error";
  return "";
}

}  // namespace brenvold
