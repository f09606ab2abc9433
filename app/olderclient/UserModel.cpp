// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/UserModel.h"

#include <regex>

#include "app/olderclient/NullOlderClientSession.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/support/StringHelpers.h"

namespace brenvold {
namespace {

// Works out what the signed-in user may see, approve and reject in the catalogue. The
// current-authorization text is decoded role by role into UserRoles, and the constructor combines
// these with the server version into flags that later calls only read. From 3.52 on, the rights to
// read, approve and reject come from the operation bits of catalogue versions; before that they
// come from the role flags and, under a review workflow, from the version's assignment. Settings,
// workflow state and app list are reached through a weakly held session.
bool allows(const CatalogueVersionFacts& version, std::uint64_t operation) {
  // Comparing with the operation itself demands every bit: for an operation of 12, a set holding
  // only 4 leaves 4, which is not 12, so the answer is no.
  return (version.allowedAppstoreOperations & operation) == operation;
}

/// The current-authorization answer, as far as a user model reads it.
struct CurrentAuthorizationAnswer {
  std::optional<OlderEach<OlderObject<UserRoleRecord>, UserRoles, OlderListOf::arrayOnly>> roles;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("roles", r.roles);
  }
};

}  // namespace

bool UserRoles::add(OlderObject<UserRoleRecord>&& role) {
  auto uuid = olderValue(std::move(role.record.uuid));
  if (!uuid || uuid->empty()) return false;
  // The kind flags are set before the name is looked at, so an "ADMIN" role without a name still
  // makes the user an admin, although it gets no entry in `named`.
  if (*uuid == "APP_CREATOR" || *uuid == "APP_DEVELOPER") isDeveloper = true;
  if (*uuid == "APP_REVIEWER") isReviewer = true;
  if (*uuid == "APPSTORE_USER" || *uuid == "APP_USER") isAppstoreUser = true;
  if (*uuid == "ADMIN") isAdmin = true;
  auto name = olderValue(std::move(role.record.name));
  if (!name || name->empty()) return false;
  // A repeated uuid overwrites the name and yields false, because no new entry came of it.
  return named.insert_or_assign(std::move(*uuid), std::move(*name)).second;
}

std::optional<UserRoles> UserRoles::ofAnswer(std::string_view text) {
  auto answer = decodeOlderAnswer<CurrentAuthorizationAnswer>(text);
  if (!answer) return std::nullopt;
  return olderValue(std::move(answer->roles));
}

// Writes the tree back to text so that both forms of the answer go through the same decoding; if
// that yields no value, the user has no roles.
UserModel::UserModel(const nlohmann::json& json, const std::optional<std::string>& serverVersion,
                     std::weak_ptr<const OlderClientSession> userSession)
    : UserModel(UserRoles::ofAnswer(platform::dumpJson(json)).value_or(UserRoles{}), serverVersion,
                std::move(userSession)) {}

UserModel::UserModel(UserRoles roles, const std::optional<std::string>& serverVersion,
                     std::weak_ptr<const OlderClientSession> userSession)
    : session_(std::move(userSession)), roles_(std::move(roles)) {
  auto settings = session()->serverSettings();
  allowAppstoreSearch_ = roles_.isAppstoreUser && !(settings && settings->hideAppRequester());

  static const std::regex pattern(R"(^\d+\.\d{1,4}(\.\d{1,4})?$)");
  // A version that is absent or of another shape, such as "4.11-rc1", skips this block and leaves
  // the three flags at their initial true, so the server counts as new enough for all of them.
  if (serverVersion && std::regex_match(*serverVersion, pattern)) {
    auto dot = serverVersion->find('.');
    auto major = leadingInt32(serverVersion->substr(0, dot));
    auto minor = leadingInt32(serverVersion->substr(dot + 1));
    // Both "3.111.0" and "4.2" give true, true, false: major 4 passes the two bases of major 3
    // whatever its minor, but 2 is below 11.
    version352_ = checkThatMajorVersion(major, minor, 3, 52, true);
    version3111_ = checkThatMajorVersion(major, minor, 3, 111, true);
    version411_ = checkThatMajorVersion(major, minor, 4, 11, true);
  }
}

bool UserModel::checkThatMajorVersion(std::int32_t major, std::int32_t minor, std::int32_t baseMajor,
                                      std::int32_t baseMinor, bool orEqual) {
  if (major != baseMajor) return major > baseMajor;
  return minor > baseMinor || (orEqual && minor == baseMinor);
}

bool UserModel::appFilterShouldIncludeReviewAndDevelopment() const {
  return versionHasSplitPermissions() || roles_.isDeveloper || roles_.isReviewer;
}

bool UserModel::allowDevelopmentView() const {
  if (versionHasSplitPermissions()) return hasAllowedAppstoreOperationOnAnyApp(kReadVersionDevelopment);
  return roles_.isDeveloper || roles_.isReviewer;
}

bool UserModel::allowReviewView() const {
  if (versionHasSplitPermissions()) return hasAllowedAppstoreOperationOnAnyApp(kReadVersionReview);
  return roles_.isDeveloper || roles_.isReviewer;
}

bool UserModel::showAppstore() const {
  if (versionHasSplitPermissions()) return hasAllowedAppstoreOperationOnAnyApp(kReadVersionRelease);
  return roles_.isAppstoreUser;
}

std::shared_ptr<const OlderClientSession> UserModel::session() const {
  // Callers use the result without a null check, so an expired session is replaced by this shared
  // object instead of a null pointer.
  static const auto nobody = std::make_shared<const NullOlderClientSession>();
  auto session = session_.lock();
  return session ? session : nobody;
}

// Unlike showAppstore, this asks no listed version, so with split permissions it holds even while
// no app is listed.
bool UserModel::couldReadApplications() const { return versionHasSplitPermissions() || roles_.isAppstoreUser; }

bool UserModel::hasAllowedAppstoreOperationOnAnyApp(std::uint64_t operation) const {
  return session()->anyListedVersion([operation](const Version& v) { return allows(v, operation); });
}

bool UserModel::hasApplicationReviewWorkflow(const Version& version) const {
  return session()->reviewWorkflowActive() && version.hasWorkflowStep;
}

bool UserModel::isAllowedToApprove(const Version& version) const {
  // Split permissions outrank the workflow: with them the version's own bits decide, even when it
  // has a review step.
  if (versionHasSplitPermissions() || !hasApplicationReviewWorkflow(version)) {
    return isApplicationAllowedToApproveDefault(version);
  }
  return isApplicationAllowedToApproveWorkflowWithoutSplitpermissions(version);
}

bool UserModel::isAllowedToReject(const Version& version) const {
  if (versionHasSplitPermissions() || !hasApplicationReviewWorkflow(version)) {
    return isApplicationAllowedToRejectDefault(version);
  }
  return isApplicationAllowedToRejectWorkflowWithoutSplitpermissions(version);
}

bool UserModel::isApplicationAllowedToApproveDefault(const Version& version) const {
  const auto& status = version.releaseStatus;
  if (versionHasSplitPermissions()) {
    if (status == "DEVELOPMENT") return allows(version, kMoveVersionDevelopmentReview);
    if (status == "REVIEW") return allows(version, kApproveVersion);
    return false;
  }
  if (status == "DEVELOPMENT") return developerOrAdmin();
  if (status == "REVIEW") return reviewerOrAdmin();
  return false;
}

bool UserModel::isApplicationAllowedToApproveWorkflowWithoutSplitpermissions(const Version& version) const {
  const auto& status = version.releaseStatus;
  if (status == "DEVELOPMENT") return developerOrAdmin();
  // A reviewer who is neither developer nor admin needs the assignment here, while the default
  // rule lets any reviewer approve. The assignment alone is also enough, without the reviewer
  // role.
  if (status == "REVIEW") return (roles_.isReviewer && roles_.isDeveloper) || roles_.isAdmin || isAssignedTo(version);
  return false;
}

bool UserModel::isApplicationAllowedToRejectDefault(const Version& version) const {
  const auto& status = version.releaseStatus;
  if (versionHasSplitPermissions()) {
    if (status == "DEVELOPMENT") return allows(version, kMoveVersionDevelopmentArchive);
    if (status == "REVIEW") return allows(version, kRejectVersion);
    if (status == "RELEASE") return allows(version, kMoveVersionReleaseReview);
    return false;
  }
  if (status == "DEVELOPMENT") return developerOrAdmin();
  if (status == "REVIEW" || status == "RELEASE") return reviewerOrAdmin();
  return false;
}

bool UserModel::isApplicationAllowedToRejectWorkflowWithoutSplitpermissions(const Version& version) const {
  const auto& status = version.releaseStatus;
  // "DEVELOPMENT" falls through to false, so under the workflow not even an admin may reject such
  // a version, though the default rule would allow it.
  if (status == "REVIEW") return (roles_.isReviewer && roles_.isDeveloper) || roles_.isAdmin || isAssignedTo(version);
  if (status == "RELEASE") return reviewerOrAdmin();
  return false;
}

bool UserModel::isAssignedTo(const Version& version) const {
  if (!version.hasWorkflowStep) return true;
  auto user = session()->currentUserUuid();
  if (version.assigneeUuid && user && *version.assigneeUuid == *user) return true;
  // Only roles with a name are in `named`, so a version assigned to a role that came without one
  // does not match here.
  return version.assigneeUuid && roles_.named.contains(*version.assigneeUuid);
}

bool UserModel::isAllowedToReadDevelopmentVersion(const Version& version) const {
  if (versionHasSplitPermissions()) return allows(version, kReadVersionDevelopment);
  return roles_.isDeveloper || roles_.isReviewer;
}

bool UserModel::isAllowedToReadReviewVersion(const Version& version) const {
  if (versionHasSplitPermissions()) return allows(version, kReadVersionReview);
  return roles_.isDeveloper || roles_.isReviewer;
}

}  // namespace brenvold
