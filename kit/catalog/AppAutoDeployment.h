// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// An automatic-deployment rule: an app deployed to a role of an organisation. Every key optional.
struct AppAutoDeployment {
  std::optional<std::string> uuid;
  std::optional<std::string> appUuid;
  std::optional<std::string> roleUuid;
  std::optional<std::string> organizationUuid;

  static platform::DecodeResult<AppAutoDeployment> fromJson(const platform::Json& json, const std::string& path) {
    AppAutoDeployment rule;
    platform::JsonObjectReader in(json, path);
    in.optional("uuid", rule.uuid)
        .optional("appUuid", rule.appUuid)
        .optional("roleUuid", rule.roleUuid)
        .optional("organizationUuid", rule.organizationUuid);
    return in.finish(std::move(rule));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("uuid", uuid).set("appUuid", appUuid).set("roleUuid", roleUuid).set("organizationUuid", organizationUuid);
    return out.take();
  }

  friend bool operator==(const AppAutoDeployment&, const AppAutoDeployment&) = default;
};

}  // namespace brenvoldkit
