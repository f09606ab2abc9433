// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/education/LessonStudent.h"

namespace brenvold {

/// One student's problems in a running lesson as the problems screen lists them: the student's
/// own problems, and the devices that have problems, in the lesson's order. Built once per
/// opening; a snapshot that later rereads do not change.
class StudentStatusModel {
 public:
  explicit StudentStatusModel(brenvoldkit::LessonStudent lessonStudent);

  const brenvoldkit::LessonStudent lessonStudent;
  /// The devices whose problem list is not empty.
  const std::vector<brenvoldkit::LessonDevice> problematicDevices;
  const bool hasStudentProblems;
  const bool hasDeviceProblems;
  const bool hasProblems;
  /// The screen's title; set by the grid.
  std::string studentName;
};

/// One row of the problems screen: a problem of the student or of one device, with its level and
/// its place in its section.
class ConcreteStudentStatusModel {
 public:
  ConcreteStudentStatusModel(std::shared_ptr<const StudentStatusModel> studentStatusModel,
                             std::optional<brenvoldkit::LessonDevice::LessonDeviceProblem> lessonDeviceProblem,
                             std::optional<brenvoldkit::LessonStudent::StudentProblem> studentProblem,
                             brenvoldkit::ProblemLevel problemLevel, int problemIndex)
      : studentStatusModel(std::move(studentStatusModel)),
        lessonDeviceProblem(lessonDeviceProblem),
        studentProblem(studentProblem),
        problemLevel(problemLevel),
        problemIndex(problemIndex) {}

  const std::shared_ptr<const StudentStatusModel> studentStatusModel;
  const std::optional<brenvoldkit::LessonDevice::LessonDeviceProblem> lessonDeviceProblem;
  const std::optional<brenvoldkit::LessonStudent::StudentProblem> studentProblem;
  const brenvoldkit::ProblemLevel problemLevel;
  const int problemIndex;
};

}  // namespace brenvold
