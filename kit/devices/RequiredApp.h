// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// An app that a device needs but does not have (inside the education records). Every field is
/// optional; `appUuid` finds the catalogue app.
struct RequiredApp {
  std::optional<std::string> displayName;
  std::optional<std::string> packageName;
  std::optional<std::string> appUuid;
  std::optional<std::string> externalId;
  std::optional<bool> autoDeploy;

  friend bool operator==(const RequiredApp&, const RequiredApp&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("displayName", r.displayName);
    f("packageName", r.packageName);
    f("appUuid", r.appUuid);
    f("externalId", r.externalId);
    f("autoDeploy", r.autoDeploy);
  }
};

}  // namespace brenvoldkit
