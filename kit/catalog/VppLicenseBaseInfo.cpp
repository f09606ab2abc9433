// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/VppLicenseBaseInfo.h"

#include "kit/core/RecordFields.h"

namespace brenvoldkit {

std::int64_t VppLicenseBaseInfo::availableCount() const {
  if (!licenseCountMap) return 0;
  auto entry = licenseCountMap->find(std::string(platform::rawValue(LicenseStatus::available)));
  return entry != licenseCountMap->end() ? entry->second : 0;
}

BRENVOLD_RECORD_CODING(VppLicenseBaseInfo)

}  // namespace brenvoldkit
