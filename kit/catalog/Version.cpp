// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/Version.h"

#include "kit/catalog/BrenvoldApp.h"

namespace brenvoldkit {

// Defines the special members and the comparison where BrenvoldApp is a complete type, as the app
// held in a version requires, and builds the version of a web link.
Version::Version() = default;
Version::Version(const Version&) = default;
Version::Version(Version&&) noexcept = default;
Version& Version::operator=(const Version&) = default;
Version& Version::operator=(Version&&) noexcept = default;
Version::~Version() = default;
bool Version::operator==(const Version&) const = default;

Version Version::webLink(const std::string& displayName, const std::string& url) {
  // Fields not set below keep their initial values, such as empty screenshots and no uuid.
  Version v;
  v.name = LocalizedTexts{{"de_DE", displayName}, {"en_US", displayName}};
  v.releaseStatus = BrenvoldReleaseStatus::release;
  v.versionCode = 1;
  v.versionName = "1";
  v.platforms = std::vector<Platform>{Platform::iOS, Platform::android};
  v.link = url;
  return v;
}

}  // namespace brenvoldkit
