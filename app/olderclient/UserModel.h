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
#include "app/support/OlderJsonValues.h"

namespace brenvold {

/// One element of the current authorization's "roles".
struct UserRoleRecord {
  std::optional<OlderString> uuid;
  std::optional<OlderString> name;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("name", r.name);
  }
};

/// What a user model keeps of the answer's roles, taken one role at a time: the kinds of role the
/// user has (of roles whose uuid is a non-empty string) and the names of the roles.
struct UserRoles {
  bool isDeveloper = false;
  bool isReviewer = false;
  bool isAppstoreUser = false;
  bool isAdmin = false;
  /// Role uuid → role name, for roles with both (a later role of a uuid replaces the earlier).
  std::map<std::string, std::string> named;

  /// Whether the role takes an entry of its own in `named`.
  bool add(OlderObject<UserRoleRecord>&& role);
  /// The roles of a current-authorization answer's text: its "roles" array, anything else none;
  /// no value for text that is no JSON.
  static std::optional<UserRoles> ofAnswer(std::string_view text);
};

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

  /// `roles` those of the current-authorization answer; `serverVersion` the "X-Brenvold-Version"
  /// header; `session` the user's, whose settings, review workflow and app list the rights read.
  UserModel(UserRoles roles, const std::optional<std::string>& serverVersion,
            std::weak_ptr<const OlderClientSession> session = {});
  /// The same of an answer held as a tree.
  UserModel(const nlohmann::json& json, const std::optional<std::string>& serverVersion,
            std::weak_ptr<const OlderClientSession> session = {});

  /// Greater, or equal when `orEqual`; minor parts compare as integers (3.111 is after 3.52).
  static bool checkThatMajorVersion(std::int32_t major, std::int32_t minor, std::int32_t baseMajor,
                                    std::int32_t baseMinor, bool orEqual = false);

  bool isDeveloper() const { return roles_.isDeveloper; }
  bool isReviewer() const { return roles_.isReviewer; }
  bool isAppstoreUser() const { return roles_.isAppstoreUser; }
  bool isAdmin() const { return roles_.isAdmin; }
  /// Role uuid → role name, for roles with both.
  const std::map<std::string, std::string>& roles() const { return roles_.named; }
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
  bool reviewerOrAdmin() const { return roles_.isReviewer || roles_.isAdmin; }
  bool developerOrAdmin() const { return roles_.isDeveloper || roles_.isAdmin; }

  std::weak_ptr<const OlderClientSession> session_;
  UserRoles roles_;
  bool allowAppstoreSearch_ = false;
  bool version352_ = true;
  bool version3111_ = true;
  bool version411_ = true;
};

}  // namespace brenvold
