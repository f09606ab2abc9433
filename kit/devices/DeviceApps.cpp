// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/AppVersionModelProtocol.h"
#include "kit/devices/InstalledApp.h"
#include "kit/devices/ManagedApp.h"

namespace brenvoldkit {

// Two absent texts match, one absent text does not. Otherwise the comparison is exact, with no
// sense of version numbers: "1.0" and "1.0.0" differ.
bool optionalTextsMatch(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

// Unlike optionalTextsMatch, absence never matches: an app and a version that both lack an
// identifier are not the same app.
bool isSameAppIdentifier(const std::optional<std::string>& identifier, const AppVersionModelProtocol& version) {
  if (!identifier) return false;
  auto bundleId = version.bundleId();
  return bundleId && *bundleId == *identifier;
}

bool ManagedApp::isSameApp(const AppVersionModelProtocol& version) const {
  return isSameAppIdentifier(identifier, version);
}

bool InstalledApp::isSameApp(const AppVersionModelProtocol& version) const {
  return isSameAppIdentifier(identifier, version);
}

// The parameter is called `other` here so that `version` still means the member.
bool InstalledApp::isSameVersion(const AppVersionModelProtocol& other) const {
  return isSameApp(other) && optionalTextsMatch(version, other.version());
}

}  // namespace brenvoldkit
