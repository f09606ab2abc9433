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

  friend bool operator==(const UserGroupInfo&, const UserGroupInfo&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("name", r.name);
    f("type", r.type);
  }
};

}  // namespace brenvoldkit
