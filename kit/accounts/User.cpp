// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/User.h"

namespace brenvoldkit {

std::string User::fullName() const {
  if (givenName && surname) return *givenName + " " + *surname;
  return name.value_or(std::string{});
}

platform::DecodeResult<User> User::fromJson(const platform::Json& json, const std::string& path) {
  User u;
  platform::JsonObjectReader in(json, path);
  in.optional("type", u.type).optional("uuid", u.uuid).optional("activated", u.activated);
  in.optional("createdDate", u.createdDate).optional("createdUser", u.createdUser);
  in.optional("effectivePermissions", u.effectivePermissions).optional("email", u.email);
  in.optional("givenName", u.givenName).optional("lastLoggedTime", u.lastLoggedTime);
  in.optional("locked", u.locked).optional("modifiedDate", u.modifiedDate);
  in.optional("modifiedUser", u.modifiedUser).optional("name", u.name);
  in.optional("organizationUuid", u.organizationUuid);
  in.optional("passwordChangeRequired", u.passwordChangeRequired).optional("phone", u.phone);
  in.optional("provider", u.provider).optional("roles", u.roles).optional("rolesObjects", u.rolesObjects);
  in.optional("surname", u.surname).optional("sysRoles", u.sysRoles).optional("version", u.version);
  return in.finish(std::move(u));
}

platform::Json User::toJson() const {
  platform::JsonObjectWriter out;
  out.set("type", type).set("uuid", uuid).set("activated", activated);
  out.set("createdDate", createdDate).set("createdUser", createdUser);
  out.set("effectivePermissions", effectivePermissions).set("email", email);
  out.set("givenName", givenName).set("lastLoggedTime", lastLoggedTime);
  out.set("locked", locked).set("modifiedDate", modifiedDate);
  out.set("modifiedUser", modifiedUser).set("name", name);
  out.set("organizationUuid", organizationUuid);
  out.set("passwordChangeRequired", passwordChangeRequired).set("phone", phone);
  out.set("provider", provider).set("roles", roles).set("rolesObjects", rolesObjects);
  out.set("surname", surname).set("sysRoles", sysRoles).set("version", version);
  return out.take();
}

}  // namespace brenvoldkit
