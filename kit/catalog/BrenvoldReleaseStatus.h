// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Where a version stands in the review workflow.
enum class BrenvoldReleaseStatus { release, review, development, archive, unknown };

}  // namespace brenvoldkit

// Specialised at global scope, which encloses `platform`, and next to the enum so that whoever
// includes the status also gets its texts.
template <>
struct platform::RawEnumTable<brenvoldkit::BrenvoldReleaseStatus> {
  using E = brenvoldkit::BrenvoldReleaseStatus;
  // A new status needs a row here too; the compiler does not notice a missing one.
  static constexpr std::array cases{
      std::pair{E::release, std::string_view{"RELEASE"}},         std::pair{E::review, std::string_view{"REVIEW"}},
      std::pair{E::development, std::string_view{"DEVELOPMENT"}}, std::pair{E::archive, std::string_view{"ARCHIVE"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // Stands in for a status text that has no row.
  static constexpr E fallback = E::unknown;
};
