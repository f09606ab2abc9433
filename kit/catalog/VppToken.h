// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A volume-purchase token (an account of the purchase programme) held by the server.
struct VppToken {
  std::optional<std::string> uuid;

  static platform::DecodeResult<VppToken> fromJson(const platform::Json& json, const std::string& path) {
    VppToken token;
    platform::JsonObjectReader in(json, path);
    in.optional("uuid", token.uuid);
    return in.finish(std::move(token));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("uuid", uuid);
    return out.take();
  }

  friend bool operator==(const VppToken&, const VppToken&) = default;
};

}  // namespace brenvoldkit
