// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/UserInfoWrapper.h"

#include <algorithm>

namespace brenvoldkit {

namespace {

template <class T>
std::shared_ptr<T> shared(std::optional<T> value) {
  return value ? std::make_shared<T>(std::move(*value)) : nullptr;
}

}  // namespace

bool UserInfoWrapper::hasFeature(ServerFeature feature) const {
  if (!serverFeatures) return false;
  const auto text = platform::rawValue(feature);
  return std::find(serverFeatures->begin(), serverFeatures->end(), text) != serverFeatures->end();
}

platform::DecodeResult<UserInfoWrapper> UserInfoWrapper::fromJson(const platform::Json& json, const std::string& path) {
  UserInfoWrapper w;
  std::optional<User> user;
  std::optional<Organization> organization;
  platform::JsonObjectReader in(json, path);
  in.optional("user", user).optional("organization", organization).optional("roles", w.roles);
  in.optional("permissions", w.permissions).optional("licenseInfos", w.licenseInfos);
  in.optional("activeFeatureToggles", w.activeFeatureToggles).optional("serverFeatures", w.serverFeatures);
  w.user = shared(std::move(user));
  w.organization = shared(std::move(organization));
  return in.finish(std::move(w));
}

platform::Json UserInfoWrapper::toJson() const {
  platform::JsonObjectWriter out;
  if (user) out.set("user", *user);
  if (organization) out.set("organization", *organization);
  out.set("roles", roles);
  out.set("permissions", permissions).set("licenseInfos", licenseInfos);
  out.set("activeFeatureToggles", activeFeatureToggles).set("serverFeatures", serverFeatures);
  return out.take();
}

}  // namespace brenvoldkit
