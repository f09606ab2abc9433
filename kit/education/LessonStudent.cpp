// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonStudent.h"

#include "platform/foundation/Bundle.h"

namespace brenvoldkit {

namespace {
// A missing translation gives the English sentence (the key) itself.
std::string localized(const char* key) { return platform::Bundle::main().localizedString(key); }
}  // namespace

// A missing policy is the one problem graded as an error; the other known ones are warnings.
ProblemLevel problemLevel(LessonDevice::LessonDeviceProblem problem) {
  using P = LessonDevice::LessonDeviceProblem;
  // There is no default case, so a compiler that checks enum switches can point out a problem
  // added later without a level.
  switch (problem) {
    case P::hasNoPolicy:
      return ProblemLevel::error;
    case P::isNotSupervised:
    case P::missingApps:
    case P::missingVppAssignments:
      return ProblemLevel::warning;
    // Leaves the switch for the return below, which also catches a value outside the enumerators.
    case P::unknown:
      break;
  }
  return ProblemLevel::unknown;
}

// Each English sentence is also the lookup key. Rewording one here without changing the key in the
// translations makes every language fall back to the English text.
std::string description(LessonDevice::LessonDeviceProblem problem) {
  using P = LessonDevice::LessonDeviceProblem;
  switch (problem) {
    case P::isNotSupervised:
      return localized("The device is not supervised");
    case P::hasNoPolicy:
      return localized("The device has no policy assigned");
    case P::missingApps:
      return localized("The device is missing apps");
    case P::missingVppAssignments:
      return localized("The device has missing VPP licenses");
    case P::unknown:
      break;
  }
  // Callers that show the text have to expect an empty string here.
  return {};
}

// Works like the device version, with the sentences again serving as lookup keys.
std::string description(LessonStudent::StudentProblem problem) {
  using P = LessonStudent::StudentProblem;
  switch (problem) {
    case P::hasNoDevice:
      return localized("The student has no device assigned");
    case P::activeInOtherLesson:
      return localized("The student is already active in another lesson");
    case P::unknown:
      break;
  }
  return {};
}

}  // namespace brenvoldkit
