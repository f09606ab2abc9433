// SPDX-License-Identifier: Apache-2.0
#include "app/config/ServerSettings.h"

#include "app/shell/ModernDataManager.h"
#include "app/shell/BrenvoldKeychainManager.h"

namespace brenvold {

// Tells from the current authorization's license model name whether the edition counts as
// education. The name is lowercased before comparing, so "Free" matches too; an absent
// authorization, license or name gives false.
bool ServerSettings::isEducation() const {
  const auto& authorization = ModernDataManager::instance()->currentAuthorization();
  if (!authorization || !authorization->licenseInfos || !authorization->licenseInfos->licenseModelName) return false;
  auto edition = BrenvoldKeychainManager::lowercased(*authorization->licenseInfos->licenseModelName);
  return edition == "education" || edition == "free";
}

}  // namespace brenvold
