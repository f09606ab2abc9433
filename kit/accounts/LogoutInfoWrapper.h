// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's answer to a logout.
struct LogoutInfoWrapper {
  std::optional<std::string> message;

  static platform::DecodeResult<LogoutInfoWrapper> fromJson(const platform::Json& json, const std::string& path) {
    LogoutInfoWrapper w;
    platform::JsonObjectReader in(json, path);
    in.optional("message", w.message);
    return in.finish(std::move(w));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("message", message).take(); }

  friend bool operator==(const LogoutInfoWrapper&, const LogoutInfoWrapper&) = default;
};

}  // namespace brenvoldkit
