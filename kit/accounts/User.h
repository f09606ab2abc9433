// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/RoleDto.h"
#include "kit/accounts/RoleType.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's user account as the client sees it. Every member is optional; dates travel as
/// seconds since 1 January 2001 UTC, of any size.
struct User {
  std::optional<RoleType> type;
  std::optional<std::string> uuid;
  std::optional<bool> activated;
  std::optional<platform::Date> createdDate;
  std::optional<std::string> createdUser;
  std::optional<std::string> effectivePermissions;
  std::optional<std::string> email;
  std::optional<std::string> givenName;
  std::optional<platform::Date> lastLoggedTime;
  std::optional<bool> locked;
  std::optional<platform::Date> modifiedDate;
  std::optional<std::string> modifiedUser;
  std::optional<std::string> name;
  std::optional<std::string> organizationUuid;
  std::optional<bool> passwordChangeRequired;
  std::optional<std::string> phone;
  std::optional<std::string> provider;
  std::optional<std::vector<std::string>> roles;
  std::optional<std::vector<RoleDto>> rolesObjects;
  std::optional<std::string> surname;
  std::optional<std::vector<std::string>> sysRoles;
  std::optional<std::int64_t> version;

  /// Given name and surname joined by one blank when both are present, else the login name, else
  /// the empty text.
  std::string fullName() const;

  friend bool operator==(const User&, const User&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("type", r.type);
    f("uuid", r.uuid);
    f("activated", r.activated);
    f("createdDate", r.createdDate);
    f("createdUser", r.createdUser);
    f("effectivePermissions", r.effectivePermissions);
    f("email", r.email);
    f("givenName", r.givenName);
    f("lastLoggedTime", r.lastLoggedTime);
    f("locked", r.locked);
    f("modifiedDate", r.modifiedDate);
    f("modifiedUser", r.modifiedUser);
    f("name", r.name);
    f("organizationUuid", r.organizationUuid);
    f("passwordChangeRequired", r.passwordChangeRequired);
    f("phone", r.phone);
    f("provider", r.provider);
    f("roles", r.roles);
    f("rolesObjects", r.rolesObjects);
    f("surname", r.surname);
    f("sysRoles", r.sysRoles);
    f("version", r.version);
  }
};

}  // namespace brenvoldkit
