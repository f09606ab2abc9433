// SPDX-License-Identifier: Apache-2.0
#include "app/session/ServerSettings.h"

#include "app/session/BrenvoldKeychainManager.h"

namespace brenvold {

// Works out the education flag afresh on each call from the licence model name in lower case, so a
// replaced authorization shows in the next answer.
bool ServerSettings::isEducation() const {
  const auto& authorization = authorization_;
  if (!authorization || !authorization->licenseInfos || !authorization->licenseInfos->licenseModelName) return false;
  auto edition = BrenvoldKeychainManager::lowercased(*authorization->licenseInfos->licenseModelName);
  return edition == "education" || edition == "free";
}

}  // namespace brenvold
