// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/education/EducationEnums.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// What a lesson action does; anything unrecognised decodes as `unknown` ("unknown").
enum class LessonActionType { start, stop, unknown };

/// An action that starts or stops a lesson, and the server's account of it with the lesson's
/// status before and after. "actionType" is a required key and always written; the statuses are
/// optional and left out without value.
struct LessonAction {
  LessonActionType actionType = LessonActionType::unknown;
  std::optional<LessonStatus> oldLessonStatus;
  std::optional<LessonStatus> newLessonStatus;

  LessonAction() = default;
  explicit LessonAction(LessonActionType actionType) : actionType(actionType) {}

  friend bool operator==(const LessonAction&, const LessonAction&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("actionType", r.actionType);
    f("oldLessonStatus", r.oldLessonStatus);
    f("newLessonStatus", r.newLessonStatus);
  }
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::LessonActionType> {
  using E = brenvoldkit::LessonActionType;
  static constexpr std::array cases{
      std::pair{E::start, std::string_view{"START"}},
      std::pair{E::stop, std::string_view{"STOP"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
