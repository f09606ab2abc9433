// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/olderclient/OlderClientSession.h"

namespace brenvold {

/// The signed-in user's roles, the server-version flags (from "X-Brenvold-Version") and the
/// catalogue and review rights derived from them. Holds no user name or uuid. Made once per
/// current-user answer and never changed; the rights read the session's settings, review workflow
/// and app list when they are asked (`allowAppstoreSearch` excepted, fixed when made).
///
/// Selector map: checkThatMajorVersion:minorVersion:isGreaterThanBaseMajorVersion:baseMinorVersion:
/// orEqual: → checkThatMajorVersion(major, minor, baseMajor, baseMinor, orEqual).
class UserModel {
 public:
  using Version = CatalogueVersionFacts;

  // Operation bits of the catalogue's per-version operation set.
  static constexpr std::uint64_t kReadVersionRelease = 1ull << 1;
  static constexpr std::uint64_t kReadVersionReview = 1ull << 2;
  static constexpr std::uint64_t kReadVersionDevelopment = 1ull << 3;
  static constexpr std::uint64_t kMoveVersionReleaseReview = 1ull << 23;
  static constexpr std::uint64_t kMoveVersionDevelopmentReview = 1ull << 31;
  static constexpr std::uint64_t kMoveVersionDevelopmentArchive = 1ull << 33;
  static constexpr std::uint64_t kApproveVersion = 1ull << 39;
  static constexpr std::uint64_t kRejectVersion = 1ull << 40;

  /// `json` is the current-authorization answer; `serverVersion` the "X-Brenvold-Version" header;
  /// `session` the user's, whose settings, review workflow and app list the rights read.
  UserModel(const nlohmann::json& json, const std::optional<std::string>& serverVersion,
            std::weak_ptr<const OlderClientSession> session = {});

  /// Greater, or equal when `orEqual`; minor parts compare as integers (3.111 is after 3.52).
  static bool checkThatMajorVersion(std::int32_t major, std::int32_t minor, std::int32_t baseMajor,
                                    std::int32_t baseMinor, bool orEqual = false);

  bool isDeveloper() const { return isDeveloper_; }
  bool isReviewer() const { return isReviewer_; }
  bool isAppstoreUser() const { return isAppstoreUser_; }
  bool isAdmin() const { return isAdmin_; }
  /// Role uuid → role name, for roles with both.
  const std::map<std::string, std::string>& roles() const { return roles_; }
  bool versionBiggerOrEqualThreeFiftyTwo() const { return version352_; }
  bool versionBiggerOrEqualThreeOneHundredEleven() const { return version3111_; }
  bool versionBiggerOrEqualFourEleven() const { return version411_; }

  bool versionHasSplitPermissions() const { return version352_; }
  bool versionHasExtendedPushSubscription() const { return version3111_; }
  bool versionHasAppDeploying() const { return version411_; }
  bool appFilterShouldIncludeReviewAndDevelopment() const;
  bool allowDevelopmentView() const;
  bool allowReviewView() const;
  bool showAppstore() const;
  bool showUpdatesView() const { return showAppstore(); }
  bool couldReadApplications() const;
  bool allowAppstoreSearch() const { return allowAppstoreSearch_; }

  /// Whether a version of the held app list (development, review steps, release, in that order)
  /// allows every bit of `operation`.
  bool hasAllowedAppstoreOperationOnAnyApp(std::uint64_t operation) const;

  bool hasApplicationReviewWorkflow(const Version& version) const;
  bool isAllowedToApprove(const Version& version) const;
  bool isAllowedToReject(const Version& version) const;
  bool isApplicationAllowedToApproveDefault(const Version& version) const;
  bool isApplicationAllowedToApproveWorkflowWithoutSplitpermissions(const Version& version) const;
  bool isApplicationAllowedToRejectDefault(const Version& version) const;
  bool isApplicationAllowedToRejectWorkflowWithoutSplitpermissions(const Version& version) const;
  /// No review step, or assigned to the signed-in user or to one of the user's roles.
  bool isAssignedTo(const Version& version) const;
  bool isAllowedToReadDevelopmentVersion(const Version& version) const;
  bool isAllowedToReadReviewVersion(const Version& version) const;

 private:
  /// The user's session; a session of nobody once it is gone.
  std::shared_ptr<const OlderClientSession> session() const;
  bool reviewerOrAdmin() const { return isReviewer_ || isAdmin_; }
  bool developerOrAdmin() const { return isDeveloper_ || isAdmin_; }

  std::weak_ptr<const OlderClientSession> session_;
  bool isDeveloper_ = false;
  bool isReviewer_ = false;
  bool isAppstoreUser_ = false;
  bool isAdmin_ = false;
  std::map<std::string, std::string> roles_;
  bool allowAppstoreSearch_ = false;
  bool version352_ = true;
  bool version3111_ = true;
  bool version411_ = true;
};

}  // namespace brenvold
