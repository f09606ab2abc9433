// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/Version.h"

#include "kit/catalog/BrenvoldApp.h"

namespace brenvoldkit {

Version::Version() = default;
Version::Version(const Version&) = default;
Version::Version(Version&&) noexcept = default;
Version& Version::operator=(const Version&) = default;
Version& Version::operator=(Version&&) noexcept = default;
Version::~Version() = default;
bool Version::operator==(const Version&) const = default;

Version Version::webLink(const std::string& displayName, const std::string& url) {
  Version v;
  v.name = LocalizedTexts{{"de_DE", displayName}, {"en_US", displayName}};
  v.releaseStatus = BrenvoldReleaseStatus::release;
  v.versionCode = 1;
  v.versionName = "1";
  v.platforms = std::vector<Platform>{Platform::iOS, Platform::android};
  v.link = url;
  return v;
}

platform::DecodeResult<Version> Version::fromJson(const platform::Json& json, const std::string& path) {
  Version v;
  std::optional<BrenvoldApp> app;
  platform::JsonObjectReader in(json, path);
  in.optional("uuid", v.uuid)
      .optional("app", app)
      .optional("releaseStatus", v.releaseStatus)
      .optional("versionName", v.versionName)
      .optional("versionCode", v.versionCode)
      .optional("link", v.link)
      .optional("icon", v.icon)
      .optional("screenshots", v.screenshots)
      .optional("descriptions", v.descriptions)
      .optional("name", v.name)
      .optional("platforms", v.platforms)
      .optional("keywords", v.keywords)
      .optional("changelog", v.changelog);
  if (app) v.app = std::move(*app);
  return in.finish(std::move(v));
}

platform::Json Version::toJson() const {
  platform::JsonObjectWriter out;
  out.set("uuid", uuid);
  if (app) out.set("app", *app);
  out.set("releaseStatus", releaseStatus)
      .set("versionName", versionName)
      .set("versionCode", versionCode)
      .set("link", link)
      .set("icon", icon)
      .set("screenshots", screenshots)
      .set("descriptions", descriptions)
      .set("name", name)
      .set("platforms", platforms)
      .set("keywords", keywords)
      .set("changelog", changelog);
  return out.take();
}

}  // namespace brenvoldkit
