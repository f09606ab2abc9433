// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "kit/devices/AppVersionModelProtocol.h"
#include "kit/devices/Device.h"

namespace brenvoldkit {

/// The application's holder of this device's record and of the catalogue versions whose
/// installation was started and not yet seen completed. It has no JSON form. The version objects
/// stay the application's; the holder keeps them alive and the kit only reads them.
struct ManagedDevice {
  std::shared_ptr<Device> device;  ///< this device's record as last loaded; nullptr: none
  std::vector<std::shared_ptr<AppVersionModelProtocol>> installingApps;
};

}  // namespace brenvoldkit
