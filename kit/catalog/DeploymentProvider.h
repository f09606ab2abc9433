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

  friend bool operator==(const DeploymentProvider&, const DeploymentProvider&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("type", r.type);
  }
};

}  // namespace brenvoldkit
