// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/UserInfoWrapper.h"

#include <algorithm>

namespace brenvoldkit {

namespace {

// An empty optional becomes nullptr, which is how the wrapper marks an absent user or
// organisation.
template <class T>
std::shared_ptr<T> shared(std::optional<T> value) {
  return value ? std::make_shared<T>(std::move(*value)) : nullptr;
}

/// The members as a record with a field list (each optional: absent when missing or null), read
/// from a tree or straight from the text.
struct Members {
  std::optional<User> user;
  std::optional<Organization> organization;
  std::optional<std::vector<RoleDto>> roles;
  std::optional<std::vector<std::string>> permissions;
  std::optional<LicenseInfos> licenseInfos;
  std::optional<std::vector<std::string>> activeFeatureToggles;
  std::optional<std::vector<std::string>> serverFeatures;

  // Both readings, from a tree and from a view, go through this one list, so they accept the same
  // keys. `toJson` names its keys itself and has to be kept in step.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("user", r.user);
    f("organization", r.organization);
    f("roles", r.roles);
    f("permissions", r.permissions);
    f("licenseInfos", r.licenseInfos);
    f("activeFeatureToggles", r.activeFeatureToggles);
    f("serverFeatures", r.serverFeatures);
  }

  // The initialisation is by position and must follow the member order of UserInfoWrapper. Three
  // of the lists have the same type, so swapping them would still compile. Callable on an rvalue
  // only, since it empties the record.
  UserInfoWrapper take() && {
    return UserInfoWrapper{shared(std::move(user)),  shared(std::move(organization)), std::move(roles),
                           std::move(permissions),   std::move(licenseInfos),         std::move(activeFeatureToggles),
                           std::move(serverFeatures)};
  }
};

}  // namespace

bool UserInfoWrapper::hasFeature(ServerFeature feature) const {
  // An absent list counts as having no feature.
  if (!serverFeatures) return false;
  const auto text = platform::rawValue(feature);
  return std::find(serverFeatures->begin(), serverFeatures->end(), text) != serverFeatures->end();
}

platform::DecodeResult<UserInfoWrapper> UserInfoWrapper::fromJson(const platform::Json& json, const std::string& path) {
  auto members = platform::decodeJson<Members>(json, path);
  if (!members) return members.error();
  return std::move(members).value().take();
}

bool UserInfoWrapper::fromJsonView(const platform::JsonView& view, UserInfoWrapper& out) {
  Members members;
  // The members are gathered in a local first, so a failed reading leaves `out` as it was.
  if (!platform::json_detail::readRecordView(view, members)) return false;
  out = std::move(members).take();
  return true;
}

platform::Json UserInfoWrapper::toJson() const {
  platform::JsonObjectWriter out;
  // These two are pointers and are dereferenced for writing, hence the null checks; the optionals
  // below are handed over as they are.
  if (user) out.set("user", *user);
  if (organization) out.set("organization", *organization);
  out.set("roles", roles);
  out.set("permissions", permissions).set("licenseInfos", licenseInfos);
  out.set("activeFeatureToggles", activeFeatureToggles).set("serverFeatures", serverFeatures);
  return out.take();
}

}  // namespace brenvoldkit
