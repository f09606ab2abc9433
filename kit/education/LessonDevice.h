// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/devices/RequiredApp.h"
#include "kit/education/EducationEnums.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One device of a student in a running lesson, as the server reports it. The three lists are
/// required keys and always written; `deviceUuid` is optional.
struct LessonDevice {
  enum class LessonDeviceProblem { isNotSupervised, hasNoPolicy, missingApps, missingVppAssignments, unknown };

  std::optional<std::string> deviceUuid;
  std::vector<LessonDeviceProblem> lessonDeviceProblems;
  /// Apps of the lesson that the device lacks.
  std::vector<RequiredApp> missingApps;
  /// Uuids of catalogue apps for which the device has no volume-purchase licence.
  std::vector<std::string> appsMissingVppLicense;

  friend bool operator==(const LessonDevice&, const LessonDevice&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("deviceUuid", r.deviceUuid);
    f("lessonDeviceProblems", r.lessonDeviceProblems);
    f("missingApps", r.missingApps);
    f("appsMissingVppLicense", r.appsMissingVppLicense);
  }
};

/// An unknown device problem has the level `unknown`.
ProblemLevel problemLevel(LessonDevice::LessonDeviceProblem problem);
/// The user-facing sentence, looked up in the application's strings on every call; "" for `unknown`.
std::string description(LessonDevice::LessonDeviceProblem problem);

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::LessonDevice::LessonDeviceProblem> {
  using E = brenvoldkit::LessonDevice::LessonDeviceProblem;
  static constexpr std::array cases{
      std::pair{E::isNotSupervised, std::string_view{"IS_NOT_SUPERVISED"}},
      std::pair{E::hasNoPolicy, std::string_view{"HAS_NO_POLICY"}},
      std::pair{E::missingApps, std::string_view{"MISSING_APPS"}},
      std::pair{E::missingVppAssignments, std::string_view{"MISSING_VPP_ASSIGNMENTS"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
