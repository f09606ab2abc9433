// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/RoleDto.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A holder of role records; "roles" absent or null stays absent.
struct UserGroupsAndRoles {
  std::optional<std::vector<RoleDto>> roles;

  friend bool operator==(const UserGroupsAndRoles&, const UserGroupsAndRoles&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("roles", r.roles);
  }
};

}  // namespace brenvoldkit
