// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Who delivers a deployed app, as the server reports it. Both keys optional.
struct DeploymentProvider {
  std::optional<std::string> name;
  std::optional<std::string> type;

  static platform::DecodeResult<DeploymentProvider> fromJson(const platform::Json& json, const std::string& path) {
    DeploymentProvider p;
    platform::JsonObjectReader in(json, path);
    in.optional("name", p.name).optional("type", p.type);
    return in.finish(std::move(p));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("name", name).set("type", type);
    return out.take();
  }

  friend bool operator==(const DeploymentProvider&, const DeploymentProvider&) = default;
};

}  // namespace brenvoldkit
