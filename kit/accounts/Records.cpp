// SPDX-License-Identifier: Apache-2.0
// JSON coding of the account family's smaller records.
#include "kit/accounts/AcceptedTerm.h"
#include "kit/accounts/CustomLoginSettings.h"
#include "kit/accounts/LicenseInfos.h"
#include "kit/accounts/LoginProviderEntry.h"
#include "kit/accounts/LogoutInfoWrapper.h"
#include "kit/accounts/StringListContainer.h"
#include "kit/accounts/Term.h"
#include "kit/accounts/UserGroupInfo.h"
#include "kit/accounts/UserGroupsAndRoles.h"
#include "kit/core/RecordFields.h"

namespace brenvoldkit {

// Applies the record coding macro to the small account records in one translation unit, while
// Group, Organization and RoleDto have source files of their own for it. The headers defining the
// records are included above, and the list is in alphabetical order.
BRENVOLD_RECORD_CODING(AcceptedTerm)
BRENVOLD_RECORD_CODING(CustomLoginSettings)
BRENVOLD_RECORD_CODING(LicenseInfos)
BRENVOLD_RECORD_CODING(LoginProviderEntry)
BRENVOLD_RECORD_CODING(LogoutInfoWrapper)
BRENVOLD_RECORD_CODING(StringListContainer)
BRENVOLD_RECORD_CODING(Term)
BRENVOLD_RECORD_CODING(UserGroupInfo)
BRENVOLD_RECORD_CODING(UserGroupsAndRoles)

}  // namespace brenvoldkit
