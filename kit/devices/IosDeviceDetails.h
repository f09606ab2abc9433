// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/devices/Platform.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Platform details of a device record.
struct IosDeviceDetails {
  std::optional<Platform> platform;

  friend bool operator==(const IosDeviceDetails&, const IosDeviceDetails&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("platform", r.platform);
  }
};

}  // namespace brenvoldkit
