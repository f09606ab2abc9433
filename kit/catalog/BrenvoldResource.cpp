// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/BrenvoldResource.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(BrenvoldResource)

}  // namespace brenvoldkit
