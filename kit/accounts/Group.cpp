// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/Group.h"

namespace brenvoldkit {

platform::DecodeResult<Group> Group::fromJson(const platform::Json& json, const std::string& path) {
  Group g;
  platform::JsonObjectReader in(json, path);
  in.optional("type", g.type).optional("uuid", g.uuid).optional("name", g.name);
  in.optional("description", g.description).optional("groupType", g.groupType);
  in.optional("groupSubtype", g.groupSubtype).optional("systemPermission", g.systemPermission);
  in.optional("roles", g.roles).optional("rolesObjects", g.rolesObjects);
  in.optional("members", g.members).optional("membersObjects", g.membersObjects);
  in.optional("sysRoles", g.sysRoles).optional("organizationUuid", g.organizationUuid);
  in.optional("version", g.version).optional("modifiedDate", g.modifiedDate);
  in.optional("modifiedUser", g.modifiedUser).optional("createdDate", g.createdDate);
  in.optional("createdUser", g.createdUser);
  return in.finish(std::move(g));
}

platform::Json Group::toJson() const {
  platform::JsonObjectWriter out;
  out.set("type", type).set("uuid", uuid).set("name", name);
  out.set("description", description).set("groupType", groupType);
  out.set("groupSubtype", groupSubtype).set("systemPermission", systemPermission);
  out.set("roles", roles).set("rolesObjects", rolesObjects);
  out.set("members", members).set("membersObjects", membersObjects);
  out.set("sysRoles", sysRoles).set("organizationUuid", organizationUuid);
  out.set("version", version).set("modifiedDate", modifiedDate);
  out.set("modifiedUser", modifiedUser).set("createdDate", createdDate);
  out.set("createdUser", createdUser);
  return out.take();
}

}  // namespace brenvoldkit
