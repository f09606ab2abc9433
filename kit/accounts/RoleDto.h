// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/accounts/GroupSubtype.h"
#include "kit/accounts/GroupType.h"
#include "kit/accounts/RoleType.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A role of the server's security model: a user or a group with its kinds. Every member is
/// optional; unknown kind texts read as `unknown`.
struct RoleDto {
  std::optional<std::string> uuid;
  std::optional<RoleType> type;
  std::optional<std::string> name;
  std::optional<GroupType> groupType;
  std::optional<GroupSubtype> groupSubtype;
  std::optional<bool> systemPermission;

  friend bool operator==(const RoleDto&, const RoleDto&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("type", r.type);
    f("name", r.name);
    f("groupType", r.groupType);
    f("groupSubtype", r.groupSubtype);
    f("systemPermission", r.systemPermission);
  }
};

}  // namespace brenvoldkit
