// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/accounts/RoleType.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A role uuid resolved to a display name and kind (user or group).
struct UserGroupInfo {
  std::optional<std::string> uuid;
  std::optional<std::string> name;
  std::optional<RoleType> type;

  static platform::DecodeResult<UserGroupInfo> fromJson(const platform::Json& json, const std::string& path) {
    UserGroupInfo i;
    platform::JsonObjectReader in(json, path);
    in.optional("uuid", i.uuid).optional("name", i.name).optional("type", i.type);
    return in.finish(std::move(i));
  }
  platform::Json toJson() const {
    return platform::JsonObjectWriter().set("uuid", uuid).set("name", name).set("type", type).take();
  }

  friend bool operator==(const UserGroupInfo&, const UserGroupInfo&) = default;
};

}  // namespace brenvoldkit
