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

  static platform::DecodeResult<UserGroupsAndRoles> fromJson(const platform::Json& json, const std::string& path) {
    UserGroupsAndRoles r;
    platform::JsonObjectReader in(json, path);
    in.optional("roles", r.roles);
    return in.finish(std::move(r));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("roles", roles).take(); }

  friend bool operator==(const UserGroupsAndRoles&, const UserGroupsAndRoles&) = default;
};

}  // namespace brenvoldkit
