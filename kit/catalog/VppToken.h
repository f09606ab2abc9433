// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A volume-purchase token (an account of the purchase programme) held by the server.
struct VppToken {
  std::optional<std::string> uuid;

  friend bool operator==(const VppToken&, const VppToken&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
  }
};

}  // namespace brenvoldkit
