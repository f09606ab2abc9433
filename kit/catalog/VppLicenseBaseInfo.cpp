// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/VppLicenseBaseInfo.h"

namespace brenvoldkit {

// Looks the count up with find under the enum's raw text, so asking never adds an entry to the
// map.
std::int64_t VppLicenseBaseInfo::availableCount() const {
  if (!licenseCountMap) return 0;
  auto entry = licenseCountMap->find(std::string(platform::rawValue(LicenseStatus::available)));
  return entry != licenseCountMap->end() ? entry->second : 0;
}

}  // namespace brenvoldkit
