// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/Device.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(IosDeviceDetails)
BRENVOLD_RECORD_CODING(DevicePolicy)
BRENVOLD_RECORD_CODING(DeviceRuleset)
// An absent "sharedDeviceStatus" stays absent: decoding does not fall back to `notShared`.
BRENVOLD_RECORD_CODING(Device)

}  // namespace brenvoldkit
