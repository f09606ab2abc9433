// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/App.h"

#include "app/catalog/AppVersionModel.h"

namespace brenvold {

// Sorts a version into one of three slots by its release state and lists the filled slots in fixed
// order. A null version or any other state leaves the slots as they were.
void App::add(const std::shared_ptr<AppVersionModel>& version) {
  if (!version) return;
  const auto& status = version->releaseStatus();
  if (status == "RELEASE") releaseVersion = version;
  else if (status == "REVIEW") reviewVersion = version;
  else if (status == "DEVELOPMENT") developmentVersion = version;
}

std::vector<std::shared_ptr<AppVersionModel>> App::versions() const {
  std::vector<std::shared_ptr<AppVersionModel>> out;
  for (const auto& version : {releaseVersion, reviewVersion, developmentVersion}) {
    if (version) out.push_back(version);
  }
  return out;
}

}  // namespace brenvold
