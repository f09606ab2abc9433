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

  friend bool operator==(const AppAutoDeployment&, const AppAutoDeployment&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("appUuid", r.appUuid);
    f("roleUuid", r.roleUuid);
    f("organizationUuid", r.organizationUuid);
  }
};

}  // namespace brenvoldkit
