// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/OlderClientSession.h"
#include "platform/foundation/Error.h"

namespace brenvold {

class AppVersionModel;
class ApplicationActionHandler;
class ApplicationListModel;
class Configuration;
class NewerSession;
struct ComplianceViolationsModel;
class PublicAppModel;
class ReviewWorkflowModel;
class UserModel;

/// What the catalogue reads of the signed-in user's rights.
class CatalogUserRights {
 public:
  virtual ~CatalogUserRights() = default;
  virtual bool versionHasSplitPermissions() const = 0;
  virtual bool appFilterShouldIncludeReviewAndDevelopment() const = 0;
  virtual bool isAllowedToReadReviewVersion(const AppVersionModel& version) const = 0;
  virtual bool isAllowedToReadDevelopmentVersion(const AppVersionModel& version) const = 0;
  virtual bool isAssignedTo(const AppVersionModel& version) const = 0;
  virtual bool isAllowedToApprove(const AppVersionModel& version) const = 0;
  virtual bool isAllowedToReject(const AppVersionModel& version) const = 0;
  /// Whether the server installs through app deployments.
  virtual bool versionHasAppDeploying() const = 0;
};

/// How the device's installed apps know a catalogue version.
struct InstalledVersionDetection {
  static constexpr int kByVersionText = 1;
  static constexpr int kByVersionUuid = 2;

  bool isInstalled = false;
  int source = 0;
  std::optional<std::string> installedVersion;
  std::optional<std::string> installedVersionUuid;
};

/// Everything the catalogue and the store ask of one user's session: the user's models (server,
/// requests, the current lists), the newer session's install detection, the settings store and the
/// few platform services they use. Each user's session makes its own (`UserCatalogSession.h`) and
/// hands it to the user's models and screens; tests use a fake. Main thread only.
class CatalogSession {
 public:
  using Date = std::chrono::system_clock::time_point;
  static constexpr std::int64_t kNotInstalled = 2;

  virtual ~CatalogSession() = default;

  /// The newer session (device records, push subscriptions, deployments).
  virtual std::shared_ptr<NewerSession> newerSession() const = 0;
  /// The older client's session of the user (server URL, request preparation, time-out, the
  /// response check); the requests made with it end unanswered once the user has left.
  virtual std::shared_ptr<OlderClientSession> olderClient() const = 0;

  // Session coordinator
  /// The signed-in user's rights, or none before login and after logout.
  virtual std::shared_ptr<const CatalogUserRights> userRights() const = 0;
  /// The server settings' `useCategories` (false without settings).
  virtual bool useCategories() const = 0;
  /// The same, none without settings.
  virtual std::optional<bool> serverSettingsUseCategories() const = 0;
  virtual std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel() const = 0;
  virtual std::shared_ptr<ApplicationListModel> applicationList() const = 0;
  virtual const std::vector<std::shared_ptr<PublicAppModel>>& requestedPublicApps() const = 0;
  virtual Date currentDate() const = 0;
  virtual bool isInstallingApp(const AppVersionModel& version) const = 0;
  /// Adds the version to (true) or removes it from (false) the apps being installed.
  virtual void markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool installing) = 0;
  /// Queues a native install through the install manifest; false with nothing done otherwise.
  virtual bool installApp(const std::shared_ptr<AppVersionModel>& version) = 0;
  virtual void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) = 0;
  virtual std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const = 0;
  /// False while a load runs.
  virtual bool reloadAppsAndInstalledApps() = 0;
  /// The branding configuration's choice to offer "add to home screen" before "open".
  virtual bool webLinkAddToHomeScreenAsDefault() const = 0;

  /// The branding configuration (theme and bar colours); none before one is read.
  virtual std::shared_ptr<const Configuration> brandingConfiguration() const = 0;

  // Compliance of this device, cached by the coordinator
  using ComplianceCallback =
      std::function<void(const std::shared_ptr<ComplianceViolationsModel>&, const platform::ErrorPtr& failure)>;
  /// The cached violations at once (the callback is then not called). Without a cache: none, and a
  /// new load starts whose result (none on failure) becomes the cache and goes to `callback`, with
  /// the transport's failure where there was one.
  virtual std::shared_ptr<ComplianceViolationsModel> loadComplianceViolations(ComplianceCallback callback) = 0;
  /// Drops the cache and posts "ComplianceViolationsChangedNotification" (`DataManager`).
  virtual void resetComplianceViolations() = 0;
  /// Asks the server to evaluate this device again.
  virtual void deviceRefresh() = 0;

  // Newer session: installation detection and subscriptions
  /// The installation status; `kNotInstalled` when the version is not on the device.
  virtual std::int64_t detectInstallationStatus(const AppVersionModel& version) const = 0;
  virtual std::optional<InstalledVersionDetection> detectInstalledVersionForApp(
      const AppVersionModel& version) const = 0;
  virtual bool checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel& version) const = 0;
  virtual bool isSubscribedToAppWithUuid(const std::optional<std::string>& appUuid) const = 0;
  virtual bool isVersionOfThisApp(const AppVersionModel& version) const = 0;

  // Settings store
  virtual bool isDeviceEnrolled() const = 0;
  virtual std::optional<std::string> managedDeviceUuid() const = 0;
  /// The kept result of a public store request for that store identifier.
  virtual std::optional<std::int64_t> publicAppActionType(const std::string& identifier) const = 0;
  virtual void setActionType(std::int64_t actionType, const std::string& identifier) = 0;

  // Platform
  virtual bool canOpenURL(const std::string& url) const = 0;
  /// Hands the URL to the platform; whether it was opened.
  virtual bool openURL(const std::string& url) = 0;
  /// The local notification of a finished review decision.
  virtual void showNotificationWithMessage(const std::string& message) = 0;
  /// An alert with one "OK" button over the current screen.
  virtual void showErrorAlert(const std::string& title, const std::string& message) = 0;

  // What the store's screens ask besides
  /// The handler through which screens act on app versions; none without one.
  virtual std::shared_ptr<ApplicationActionHandler> applicationActionHandler() const = 0;
  /// The signed-in user; none before login and after logout.
  virtual std::shared_ptr<UserModel> userModel() const = 0;
  /// Starts a public store search (an empty text answers no hits at once); false when none started.
  virtual bool requestPublicApplications(const std::optional<std::string>& searchText) = 0;
  virtual bool isApplicationListReloading() const = 0;
};

/// A token of the user whose session `session` is: stale once that user has left; a token of nobody
/// without a session (work guarded by it then runs as long as its owner lives).
inline UserLifetime::Token userToken(const std::shared_ptr<CatalogSession>& session) {
  const auto older = session ? session->olderClient() : nullptr;
  return older ? older->token() : UserLifetime::Token();
}

}  // namespace brenvold
