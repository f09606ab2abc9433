// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Whether a role stands for a group or a user.
enum class RoleType { group, user, unknown };

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::RoleType> {
  using E = brenvoldkit::RoleType;
  static constexpr std::array cases{
      std::pair{E::group, std::string_view{"GROUP"}},
      std::pair{E::user, std::string_view{"USER"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
