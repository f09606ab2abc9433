// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Kind of a group.
enum class GroupType { systemPermission, group, systemGroup, unknown };

}  // namespace brenvoldkit

// Pairs each group kind with its JSON text. The texts match exactly one row each, so reading and
// writing agree: systemGroup is SYSTEM_GROUP in both directions.
template <>
struct platform::RawEnumTable<brenvoldkit::GroupType> {
  using E = brenvoldkit::GroupType;
  static constexpr std::array cases{
      std::pair{E::systemPermission, std::string_view{"SYSTEM_PERMISSION"}},
      std::pair{E::group, std::string_view{"GROUP"}},
      std::pair{E::systemGroup, std::string_view{"SYSTEM_GROUP"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // A kind not listed above reads as this value instead of failing the whole group or role.
  static constexpr E fallback = E::unknown;
};
