// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/accounts/TermAction.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A term the user accepts (or revokes) with a login: the term's type and version.
struct AcceptedTerm {
  std::optional<TermAction> action;
  std::optional<std::string> type;
  std::optional<std::int64_t> version;

  static platform::DecodeResult<AcceptedTerm> fromJson(const platform::Json& json, const std::string& path) {
    AcceptedTerm t;
    platform::JsonObjectReader in(json, path);
    in.optional("action", t.action).optional("type", t.type).optional("version", t.version);
    return in.finish(std::move(t));
  }
  platform::Json toJson() const {
    return platform::JsonObjectWriter().set("action", action).set("type", type).set("version", version).take();
  }

  friend bool operator==(const AcceptedTerm&, const AcceptedTerm&) = default;
};

}  // namespace brenvoldkit
