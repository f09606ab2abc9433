// SPDX-License-Identifier: Apache-2.0
// JSON coding of the device family's smaller records.
#include "kit/core/RecordFields.h"
#include "kit/devices/Action.h"
#include "kit/devices/BrenvoldFilesConfiguration.h"
#include "kit/devices/BrenvoldShare.h"
#include "kit/devices/DevicePolicyRefresh.h"
#include "kit/devices/RequiredApp.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(Action::Details)
BRENVOLD_RECORD_CODING(Action)
BRENVOLD_RECORD_CODING(DevicePolicyRefresh)
BRENVOLD_RECORD_CODING(RequiredApp)
BRENVOLD_RECORD_CODING(BrenvoldShare)
BRENVOLD_RECORD_CODING(BrenvoldFilesConfiguration)

}  // namespace brenvoldkit
