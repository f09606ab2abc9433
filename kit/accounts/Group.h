// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/GroupSubtype.h"
#include "kit/accounts/GroupType.h"
#include "kit/accounts/RoleDto.h"
#include "kit/accounts/RoleType.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A user group of the server's security interface. Every member is optional; dates travel as
/// seconds since 1 January 2001 UTC, of any size.
struct Group {
  // The three kind members (this one, groupType and groupSubtype) are enums with a fallback, so a
  // text they do not list reads as unknown, which is distinct from an absent value.
  std::optional<RoleType> type;
  std::optional<std::string> uuid;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<GroupType> groupType;
  std::optional<GroupSubtype> groupSubtype;
  std::optional<bool> systemPermission;
  // Nothing in this struct keeps roles in step with rolesObjects, or members with membersObjects;
  // they are separate members under separate keys.
  std::optional<std::vector<std::string>> roles;
  std::optional<std::vector<RoleDto>> rolesObjects;
  std::optional<std::vector<std::string>> members;
  std::optional<std::vector<RoleDto>> membersObjects;
  std::optional<std::vector<std::string>> sysRoles;
  std::optional<std::string> organizationUuid;
  // GroupApi::save writes this along with the rest, so it goes back as read unless the caller
  // changes it.
  std::optional<std::int64_t> version;
  std::optional<platform::Date> modifiedDate;
  std::optional<std::string> modifiedUser;
  std::optional<platform::Date> createdDate;
  std::optional<std::string> createdUser;

  // Compares member by member, so an absent list and a present but empty one are unequal.
  friend bool operator==(const Group&, const Group&) = default;

  // One list serves both directions, since Self can be a const or a mutable Group. A member
  // missing here would be neither read nor sent on save, although the comparison above would still
  // see it.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("type", r.type);
    f("uuid", r.uuid);
    f("name", r.name);
    f("description", r.description);
    f("groupType", r.groupType);
    f("groupSubtype", r.groupSubtype);
    f("systemPermission", r.systemPermission);
    f("roles", r.roles);
    f("rolesObjects", r.rolesObjects);
    f("members", r.members);
    f("membersObjects", r.membersObjects);
    f("sysRoles", r.sysRoles);
    f("organizationUuid", r.organizationUuid);
    f("version", r.version);
    f("modifiedDate", r.modifiedDate);
    f("modifiedUser", r.modifiedUser);
    f("createdDate", r.createdDate);
    f("createdUser", r.createdUser);
  }
};

}  // namespace brenvoldkit
