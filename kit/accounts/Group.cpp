// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/Group.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

BRENVOLD_RECORD_CODING(Group)

}  // namespace brenvoldkit
