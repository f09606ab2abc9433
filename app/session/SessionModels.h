// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/CatalogSession.h"
#include "app/session/LoadPermissionsHandler.h"
#include "app/session/PublicAppModel.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "app/support/UserLifetime.h"

namespace brenvold {

struct CatalogueVersionFacts;
class OlderClientSession;
class CatalogueVersion;
class ServerSettingsModel;
class UserModel;

/// The user's models: what the signed-in screens read of one user (server settings, user, review
/// workflow, app list, compliance state, public store hits, the review step and permissions last
/// loaded) and the loaders that fill them, all for the user's session (`olderClient`). They belong
/// to the user's session and end with it: an answer that arrives after the user has left
/// (`user`) is not stored. Main thread only.
class SessionModels : public ApplicationDownloadDelegate,
                      public RequestPublicAppDelegate,
                      public LoadReviewWorkflowStepDelegate,
                      public LoadPermissionsDelegate,
                      public std::enable_shared_from_this<SessionModels> {
 public:
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;
  using ComplianceCompletion =
      std::function<void(const std::shared_ptr<ComplianceViolationsModel>&, const platform::ErrorPtr& failure)>;
  /// Hears every app-list load that ended: the list, or none when it failed.
  using ListLoaded =
      std::function<void(const std::shared_ptr<ApplicationListModel>& list, const platform::ErrorPtr& error)>;

  /// The models of the user whose session `user` is, loaded for that user's `olderClient` and
  /// `catalog` sessions.
  SessionModels(ListLoaded listLoaded, UserLifetime::Token user, const std::shared_ptr<OlderClientSession>& olderClient,
                const std::shared_ptr<CatalogSession>& catalog)
      : listLoaded_(std::move(listLoaded)), user_(std::move(user)), olderClient_(olderClient), catalog_(catalog) {}

  const std::shared_ptr<ServerSettingsModel>& serverSettings() const { return serverSettings_; }
  void setServerSettings(std::shared_ptr<ServerSettingsModel> settings) { serverSettings_ = std::move(settings); }
  const std::shared_ptr<UserModel>& userModel() const { return userModel_; }
  void setUserModel(std::shared_ptr<UserModel> user);
  const std::shared_ptr<ReviewWorkflowModel>& reviewWorkflowModel() const { return reviewWorkflowModel_; }
  void setReviewWorkflowModel(std::shared_ptr<ReviewWorkflowModel> workflow) {
    reviewWorkflowModel_ = std::move(workflow);
  }
  const std::shared_ptr<ApplicationListModel>& applicationList() const { return applicationList_; }
  void setApplicationList(std::shared_ptr<ApplicationListModel> list) { applicationList_ = std::move(list); }
  const std::shared_ptr<ComplianceViolationsModel>& complianceViolationsModel() const {
    return complianceViolationsModel_;
  }
  const std::vector<std::shared_ptr<PublicAppModel>>& requestedPublicApps() const { return requestedPublicApps_; }
  /// The last next review step and permission list loaded (the notifications cannot carry them).
  const std::shared_ptr<const ReviewWorkflowStepModel>& reviewWorkflowNextStep() const {
    return reviewWorkflowNextStep_;
  }
  const std::optional<PermissionList>& loadedPermissions() const { return loadedPermissions_; }
  const std::shared_ptr<ApplicationDownloadHandler>& applicationDownloadHandler() const {
    return applicationDownloadHandler_;
  }

  /// Drops what a login loads first (settings, user, app list).
  void dropLoginModels();
  /// Drops everything of the user (the compliance cache with its notification) and the loaders'
  /// last answers.
  void clear();
  /// Cancels the loaders' requests and drops the loaders.
  void releaseLoaders();

  // App list.
  /// False while a load runs, and once the user has left (nothing is sent then).
  bool reloadAppsAndInstalledApps();
  bool isApplicationListReloading() const;
  /// -1 without a list; else whole minutes since its fill, rounded up.
  std::int64_t applicationListAgeInMinutes() const;
  bool applicationListShouldBeReloaded() const { return applicationListAgeInMinutes() > 10; }
  void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list,
                             const platform::ErrorPtr& error) override {
    listLoaded_(list, error);
  }

  // Compliance.
  /// Drops the cache and posts "ComplianceViolationsChangedNotification".
  void resetComplianceViolations();
  /// The cached model (the completion is then not called); else none, and a load whose result is
  /// cached and handed to `completion` (none when the session ended meanwhile).
  std::shared_ptr<ComplianceViolationsModel> loadComplianceViolations(ComplianceCompletion completion);

  // Public store, review step, permissions.
  /// False once the user has left: nothing is sent or announced then.
  bool requestPublicApplications(const std::optional<std::string>& searchText);
  bool arePublicApplicationsRequested() const;
  void requestedPublicApplicationsLoaded(
      const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) override;
  bool loadReviewWorkflowNextStepForAppUuid(const std::string& appUuid, const std::string& versionUuid);
  void reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step, const std::string& appUuid,
                                const std::string& versionUuid) override;
  bool loadPermissions(std::shared_ptr<PermissionList> permissions,
                       const std::shared_ptr<AppVersionModel>& application);
  void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string& appUuid,
                         const std::string& versionUuid) override;

  // What the rules and the settings store read of the models.
  /// The signed-in user's rights as the catalogue reads them; none without a user.
  std::shared_ptr<const CatalogUserRights> userRights() const;
  bool useCategories() const;
  bool reviewWorkflowActive() const;
  /// Calls `test` on the listed versions, development ones first, then those of every review step,
  /// then released ones; YES at the first that passes, NO without a list.
  bool anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const;
  std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> allAppVersionsSorted() const;
  std::vector<std::shared_ptr<CatalogueVersion>> versionsOfApp(const std::string& appUuid) const;

 private:
  /// The user's session, for the loaders (held weakly: it holds these models).
  std::shared_ptr<OlderClientSession> olderClient() const { return olderClient_.lock(); }

  ListLoaded listLoaded_;
  UserLifetime::Token user_;
  std::weak_ptr<OlderClientSession> olderClient_;
  std::weak_ptr<CatalogSession> catalog_;
  std::shared_ptr<ServerSettingsModel> serverSettings_;
  std::shared_ptr<UserModel> userModel_;
  /// The rules over `userModel_`, made once per user (every version of a list asks them).
  std::shared_ptr<const CatalogUserRights> userRights_;
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel_;
  std::shared_ptr<ApplicationListModel> applicationList_;
  std::shared_ptr<ComplianceViolationsModel> complianceViolationsModel_;
  std::vector<std::shared_ptr<PublicAppModel>> requestedPublicApps_;
  std::shared_ptr<const ReviewWorkflowStepModel> reviewWorkflowNextStep_;
  std::optional<PermissionList> loadedPermissions_;

  std::shared_ptr<ApplicationDownloadHandler> applicationDownloadHandler_;
  std::shared_ptr<RequestPublicAppHandler> requestPublicAppHandler_;
  std::shared_ptr<LoadReviewWorkflowNextStepHandler> loadReviewWorkflowNextStepHandler_;
  std::shared_ptr<LoadPermissionsHandler> loadPermissionsHandler_;
};

}  // namespace brenvold
