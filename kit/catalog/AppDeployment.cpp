// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppDeployment.h"

#include <set>

namespace brenvoldkit {

// Collects the types in a std::set, which sorts them and drops repeats: "b", none, "a", "b" gives
// "a, b".
std::string AppDeployment::deploymentProviderTypesString() const {
  std::set<std::string> types;
  for (const auto& provider : deploymentProviders) {
    if (provider.type) types.insert(*provider.type);
  }
  std::string joined;
  for (const auto& type : types) {
    if (!joined.empty()) joined += ", ";
    joined += type;
  }
  return joined;
}

}  // namespace brenvoldkit
