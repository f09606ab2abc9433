// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/accounts/LicenseInfos.h"
#include "kit/accounts/Organization.h"
#include "kit/accounts/RoleDto.h"
#include "kit/accounts/User.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The current authorization: who is signed in, in which organisation, with which roles,
/// permissions and server features. Every member is optional. `user` and `organization` are
/// shared with whoever keeps them (nullptr: absent).
struct UserInfoWrapper {
  /// Features that `hasFeature` can test.
  enum class ServerFeature { multipleVppTokens };

  std::shared_ptr<User> user;
  std::shared_ptr<Organization> organization;
  std::optional<std::vector<RoleDto>> roles;
  std::optional<std::vector<std::string>> permissions;
  std::optional<LicenseInfos> licenseInfos;
  std::optional<std::vector<std::string>> activeFeatureToggles;
  std::optional<std::vector<std::string>> serverFeatures;

  /// Whether `serverFeatures` lists the feature's text (exact, case-sensitive).
  bool hasFeature(ServerFeature feature) const;

  static platform::DecodeResult<UserInfoWrapper> fromJson(const platform::Json& json, const std::string& path);
  /// The same reading from a view, without a tree of the answer.
  static bool fromJsonView(const platform::JsonView& view, UserInfoWrapper& out);
  platform::Json toJson() const;
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::UserInfoWrapper::ServerFeature> {
  using E = brenvoldkit::UserInfoWrapper::ServerFeature;
  static constexpr std::array cases{std::pair{E::multipleVppTokens, std::string_view{"MULTIPLE_VPP_TOKENS"}}};
};
