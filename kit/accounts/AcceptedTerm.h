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

  friend bool operator==(const AcceptedTerm&, const AcceptedTerm&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("action", r.action);
    f("type", r.type);
    f("version", r.version);
  }
};

}  // namespace brenvoldkit
