// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/RoleDto.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(RoleDto)

}  // namespace brenvoldkit
