// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/RoleDto.h"

namespace brenvoldkit {

platform::DecodeResult<RoleDto> RoleDto::fromJson(const platform::Json& json, const std::string& path) {
  RoleDto r;
  platform::JsonObjectReader in(json, path);
  in.optional("uuid", r.uuid).optional("type", r.type).optional("name", r.name);
  in.optional("groupType", r.groupType).optional("groupSubtype", r.groupSubtype);
  in.optional("systemPermission", r.systemPermission);
  return in.finish(std::move(r));
}

platform::Json RoleDto::toJson() const {
  platform::JsonObjectWriter out;
  out.set("uuid", uuid).set("type", type).set("name", name);
  out.set("groupType", groupType).set("groupSubtype", groupSubtype);
  out.set("systemPermission", systemPermission);
  return out.take();
}

}  // namespace brenvoldkit
