// SPDX-License-Identifier: Apache-2.0
#include "kit/education/LessonStudent.h"

#include "platform/foundation/Bundle.h"

namespace brenvoldkit {

namespace {
// A missing translation gives the English sentence (the key) itself.
std::string localized(const char* key) { return platform::Bundle::main().localizedString(key); }
}  // namespace

platform::DecodeResult<LessonDevice> LessonDevice::fromJson(const platform::Json& json, const std::string& path) {
  LessonDevice d;
  platform::JsonObjectReader r(json, path);
  r.optional("deviceUuid", d.deviceUuid).required("lessonDeviceProblems", d.lessonDeviceProblems);
  r.required("missingApps", d.missingApps).required("appsMissingVppLicense", d.appsMissingVppLicense);
  return r.finish(std::move(d));
}

platform::Json LessonDevice::toJson() const {
  platform::JsonObjectWriter w;
  w.set("deviceUuid", deviceUuid).set("lessonDeviceProblems", lessonDeviceProblems);
  w.set("missingApps", missingApps).set("appsMissingVppLicense", appsMissingVppLicense);
  return w.take();
}

ProblemLevel problemLevel(LessonDevice::LessonDeviceProblem problem) {
  using P = LessonDevice::LessonDeviceProblem;
  switch (problem) {
    case P::hasNoPolicy: return ProblemLevel::error;
    case P::isNotSupervised:
    case P::missingApps:
    case P::missingVppAssignments: return ProblemLevel::warning;
    case P::unknown: break;
  }
  return ProblemLevel::unknown;
}

std::string description(LessonDevice::LessonDeviceProblem problem) {
  using P = LessonDevice::LessonDeviceProblem;
  switch (problem) {
    case P::isNotSupervised: return localized("The device is not supervised");
    case P::hasNoPolicy: return localized("The device has no policy assigned");
    case P::missingApps: return localized("The device is missing apps");
    case P::missingVppAssignments: return localized("The device has missing VPP licenses");
    case P::unknown: break;
  }
  return {};
}

platform::DecodeResult<LessonStudent> LessonStudent::fromJson(const platform::Json& json, const std::string& path) {
  LessonStudent s;
  platform::JsonObjectReader r(json, path);
  r.optional("studentUuid", s.studentUuid).optional("studentStatus", s.studentStatus);
  r.optional("activeLessonUuid", s.activeLessonUuid).required("studentDevices", s.studentDevices);
  r.required("studentProblems", s.studentProblems).optional("mostSevereProblemLevel", s.mostSevereProblemLevel);
  return r.finish(std::move(s));
}

platform::Json LessonStudent::toJson() const {
  platform::JsonObjectWriter w;
  w.set("studentUuid", studentUuid).set("studentStatus", studentStatus).set("activeLessonUuid", activeLessonUuid);
  w.set("studentDevices", studentDevices).set("studentProblems", studentProblems);
  w.set("mostSevereProblemLevel", mostSevereProblemLevel);
  return w.take();
}

std::string description(LessonStudent::StudentProblem problem) {
  using P = LessonStudent::StudentProblem;
  switch (problem) {
    case P::hasNoDevice: return localized("The student has no device assigned");
    case P::activeInOtherLesson: return localized("The student is already active in another lesson");
    case P::unknown: break;
  }
  return {};
}

}  // namespace brenvoldkit
