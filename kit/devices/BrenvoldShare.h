// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/devices/ShareProtocol.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One network file share of a configuration. `useSingleSignOn` is required; a share without
/// `protocol` or `path` decodes (the application skips it). `managedPassword` is a secret: it is
/// passed on, never logged or shown.
struct BrenvoldShare {
  std::optional<ShareProtocol> protocol;
  std::optional<std::string> path;  ///< address, with or without protocol prefix
  std::optional<std::string> username;
  std::optional<std::string> managedPassword;
  bool useSingleSignOn = false;

  friend bool operator==(const BrenvoldShare&, const BrenvoldShare&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("protocol", r.protocol);
    f("path", r.path);
    f("username", r.username);
    f("managedPassword", r.managedPassword);
    f("useSingleSignOn", r.useSingleSignOn);
  }
};

}  // namespace brenvoldkit
