// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The kinds of permission on an app.
enum class AppPermissionType { owner, reviewer, developer, user, unknown };

}  // namespace brenvoldkit

// The specialisation stands outside brenvoldkit because a template of `platform` cannot be
// specialised from within an unrelated namespace.
template <>
struct platform::RawEnumTable<brenvoldkit::AppPermissionType> {
  using E = brenvoldkit::AppPermissionType;
  // The array's size is deduced from the rows, so each must have the same pair type; hence the
  // explicit string_view.
  static constexpr std::array cases{
      std::pair{E::owner, std::string_view{"OWNER"}},         std::pair{E::reviewer, std::string_view{"REVIEWER"}},
      std::pair{E::developer, std::string_view{"DEVELOPER"}}, std::pair{E::user, std::string_view{"USER"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // `unknown` stands in for texts without a row.
  static constexpr E fallback = E::unknown;
};
