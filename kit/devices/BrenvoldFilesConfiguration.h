// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/devices/BrenvoldShare.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A file-share configuration that the server assigns to a device. `shares` is required. A reader
/// that makes something of its own of each share reads the shares' list as `Shares`, a type read
/// from the same JSON list.
template <class Shares>
struct BasicFilesConfiguration {
  std::optional<std::string> uuid;
  std::optional<bool> enabled;
  Shares shares;

  friend bool operator==(const BasicFilesConfiguration&, const BasicFilesConfiguration&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("enabled", r.enabled);
    f("shares", r.shares);
  }
};

using BrenvoldFilesConfiguration = BasicFilesConfiguration<std::vector<BrenvoldShare>>;

}  // namespace brenvoldkit
