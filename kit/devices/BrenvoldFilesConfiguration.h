// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/devices/BrenvoldShare.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A file-share configuration that the server assigns to a device. `shares` is required.
struct BrenvoldFilesConfiguration {
  std::optional<std::string> uuid;
  std::optional<bool> enabled;
  std::vector<BrenvoldShare> shares;

  friend bool operator==(const BrenvoldFilesConfiguration&, const BrenvoldFilesConfiguration&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("enabled", r.enabled);
    f("shares", r.shares);
  }
};

}  // namespace brenvoldkit
