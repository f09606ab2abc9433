// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's answer to a logout.
struct LogoutInfoWrapper {
  std::optional<std::string> message;

  friend bool operator==(const LogoutInfoWrapper&, const LogoutInfoWrapper&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("message", r.message);
  }
};

}  // namespace brenvoldkit
