// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/VersionBinary.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(VersionBinary)

}  // namespace brenvoldkit
