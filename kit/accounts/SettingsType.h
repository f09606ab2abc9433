// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Kinds of typed organisation settings; the record kind of each is `settingsMetatype`.
enum class SettingsType { lessonSchedule, unknown };

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::SettingsType> {
  using E = brenvoldkit::SettingsType;
  static constexpr std::array cases{
      std::pair{E::lessonSchedule, std::string_view{"LESSON_SCHEDULE"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
