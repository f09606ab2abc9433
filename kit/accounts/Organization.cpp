// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/Organization.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

// Applies the record coding macro to Organization and to the two nested records it holds.
BRENVOLD_RECORD_CODING(Organization::Address)
BRENVOLD_RECORD_CODING(Organization::PasswordPolicy)
BRENVOLD_RECORD_CODING(Organization)

}  // namespace brenvoldkit
