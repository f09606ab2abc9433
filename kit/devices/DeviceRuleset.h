// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The ruleset assigned to a device. Every field is optional.
struct DeviceRuleset {
  std::optional<std::string> name;
  std::optional<std::string> rulesetUuid;
  std::optional<std::string> rulesetVersionUuid;
  std::optional<std::int64_t> version;

  friend bool operator==(const DeviceRuleset&, const DeviceRuleset&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("rulesetUuid", r.rulesetUuid);
    f("rulesetVersionUuid", r.rulesetVersionUuid);
    f("version", r.version);
  }
};

}  // namespace brenvoldkit
