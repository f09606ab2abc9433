// SPDX-License-Identifier: Apache-2.0
#include "app/education/StudentStatusModel.h"

#include <algorithm>

namespace brenvold {
namespace {

// Reduces a lesson student to what the problems screen needs: copies of the devices with at least
// one problem, in their original order, and flags that say which kinds of problem exist.
std::vector<brenvoldkit::LessonDevice> devicesWithProblems(const brenvoldkit::LessonStudent& student) {
  std::vector<brenvoldkit::LessonDevice> devices;
  std::copy_if(student.studentDevices.begin(), student.studentDevices.end(), std::back_inserter(devices),
               [](const auto& device) { return !device.lessonDeviceProblems.empty(); });
  return devices;
}

}  // namespace

// Members are initialized in the order the class declares them. `lessonStudent` must come first,
// as the filter reads that member and not the moved-from parameter, and `hasProblems` last, as it
// combines the other two flags.
StudentStatusModel::StudentStatusModel(brenvoldkit::LessonStudent student)
    : lessonStudent(std::move(student)),
      problematicDevices(devicesWithProblems(lessonStudent)),
      hasStudentProblems(!lessonStudent.studentProblems.empty()),
      hasDeviceProblems(!problematicDevices.empty()),
      hasProblems(hasStudentProblems || hasDeviceProblems) {}

}  // namespace brenvold
