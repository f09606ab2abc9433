// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/config/Configuration.h"
#include "app/olderclient/GetUsernameHandler.h"
#include "app/olderclient/LoadSettingsHandler.h"
#include "app/olderclient/LoginHandler.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/URLConnection.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/ComplianceViolationsModel.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/LoadPermissionsHandler.h"
#include "app/session/PublicAppModel.h"
#include "app/session/ReviewWorkflowLoaders.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace platform::ui {
class ViewController;
}

namespace brenvold {

class ApplicationActionHandler;
class LoadUnboundedDeviceHandler;
class ModernDataManager;
class RegisterPushDeviceWithInstalledAppsHandler;
class ServerSettingsModel;
class SingleSignOnPresenting;
class UserModel;

/// The session coordinator of the older part of the application: logs the user in through the
/// login handler, loads one step after the other what the signed-in screens need (settings, user,
/// enrolment, teacher courses, review workflow, app list), keeps the results, prepares and judges
/// the older client's requests, installs native apps through the install manifest, caches the
/// compliance state, handles push payloads and the application's activation, and ends the session.
///
/// One object per process, answering as the newer session's coordinator (`DataManagerProtocol`),
/// the older client's session (`OlderClientSession`) and the catalogue's session
/// (`CatalogSession`); `install()` registers it as all three. Every member runs on the main run
/// loop only.
///
/// The login delegate gets exactly one answer per login: a chain that is cut (a loader already
/// busy, the app list failing) ends in `loginFailedWithResponse`, never in `loginSucceded`.
class DataManager : public DataManagerProtocol,
                    public OlderClientSession,
                    public CatalogSession,
                    public LoginHandlerDelegate,
                    public GetUsernameDelegate,
                    public LoadSettingsDelegate,
                    public LoadReviewWorkflowDelegate,
                    public ApplicationDownloadDelegate,
                    public RequestPublicAppDelegate,
                    public LoadReviewWorkflowStepDelegate,
                    public LoadPermissionsDelegate,
                    public URLConnectionDelegate,
                    public std::enable_shared_from_this<DataManager> {
 public:
  using Cookies = std::vector<platform::HTTPCookie>;
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;
  using ComplianceCompletion = std::function<void(const std::shared_ptr<ComplianceViolationsModel>&)>;

  static constexpr const char* constBrenvoldLogoutNotification = "BrenvoldLogout";
  static constexpr const char* kApplicationListLoadedNotification = "ApplicationListLoadedNotification";
  static constexpr const char* kComplianceViolationsChangedNotification = "ComplianceViolationsChangedNotification";
  static constexpr const char* kRequestedPublicApplicationsLoadedNotification =
      "RequestedPublicApplicationsLoadedNotification";
  /// userInfo: "appUuid", "versionUuid", and "nextStep": true when a step was loaded (read it
  /// from `reviewWorkflowNextStep()`).
  static constexpr const char* kReviewWorkflowStepLoadedNotification = "ReviewWorkflowStepLoadedNotification";
  /// userInfo: "appUuid", "versionUuid", and "permissions": true when a list was loaded (read it
  /// from `loadedPermissions()`).
  static constexpr const char* kPermissionsLoadedNotification = "PermissionsLoadedNotification";
  /// Push payload key and its command values.
  static constexpr const char* kCommandKey = "COMMAND";
  static constexpr const char* kStateCompliant = "STATE_COMPLIANT";
  static constexpr const char* kStateNonCompliant = "STATE_NON_COMPLIANT";
  static constexpr const char* kStateWithdrawn = "STATE_WITHDRAWN";

  // --- Creation ------------------------------------------------------------------------------

  /// The process's coordinator: the test replacement when one is set, else the one made (and
  /// installed, see `install`) on first use.
  static std::shared_ptr<DataManager> instance();
  /// Replaces what `instance()` answers (nullptr: back to the process's own, made anew on next
  /// use); returns the previous one. Install the replacement with `install()` yourself.
  static std::shared_ptr<DataManager> setInstanceForTesting(std::shared_ptr<DataManager> manager);

  /// Runs `reinit` and observes "BrenvoldLogout". Use `instance()`; tests make their own.
  DataManager();
  ~DataManager() override;
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  /// Registers this object as the newer session's coordinator, the older client's session and the
  /// catalogue's session, and hands the file-share clean-up to the newer session.
  void install();
  /// Undoes `install` when this object is the one installed.
  void uninstall();
  /// Fresh client object, configuration, empty install lists, action handler and error texts;
  /// prepares the newer session's push device.
  void reinit();

  // --- Fields readable by others -------------------------------------------------------------

  const std::shared_ptr<Configuration>& configuration() const { return configuration_; }
  const std::shared_ptr<brenvoldkit::BrenvoldApi>& brenvoldApi() const { return brenvoldApi_; }
  /// The handler through which screens act on app versions: made on first use after each `reinit`
  /// by the installed maker; none without one.
  std::shared_ptr<ApplicationActionHandler> applicationActionHandler() const;
  /// Replaces the action handler until the next `reinit`.
  void setApplicationActionHandler(std::shared_ptr<ApplicationActionHandler> handler) {
    applicationActionHandler_ = std::move(handler);
  }
  using ApplicationActionHandlerMaker = std::function<std::shared_ptr<ApplicationActionHandler>()>;
  /// How coordinators make their action handler (the catalogue's; the program installs it).
  static void setApplicationActionHandlerMaker(ApplicationActionHandlerMaker maker);
  const std::shared_ptr<LoginHandlerDelegate>& loginDelegate() const { return loginDelegate_; }
  const std::shared_ptr<LoginHandler>& loginHandler() const { return loginHandler_; }
  /// The signed-in user with rights; none before login and after logout.
  const std::shared_ptr<UserModel>& userModel() const { return userModel_; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return serverSettings_; }
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel() const override { return reviewWorkflowModel_; }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return applicationList_; }
  std::vector<std::shared_ptr<PublicAppModel>> requestedPublicApps() const override { return requestedPublicApps_; }
  std::optional<std::string> apnToken() const override { return apnToken_; }
  const Versions& installApplications() const { return installApplications_; }
  const Versions& installingApplications() const { return installingApplications_; }
  const std::shared_ptr<URLConnection>& manifestConnection() const { return manifestConnection_; }
  const std::shared_ptr<ComplianceViolationsModel>& complianceViolationsModel() const { return complianceViolationsModel_; }
  const std::map<std::string, std::string>& errorCodes() const { return errorCodes_; }
  bool userHasLoggedOut() const { return userHasLoggedOut_; }
  void setUserHasLoggedOut(bool loggedOut) { userHasLoggedOut_ = loggedOut; }
  /// The last next review step and permission list loaded (the notifications cannot carry them).
  const std::shared_ptr<const ReviewWorkflowStepModel>& reviewWorkflowNextStep() const { return reviewWorkflowNextStep_; }
  const std::optional<PermissionList>& loadedPermissions() const { return loadedPermissions_; }

  // Loaders, created on first use and kept (until `releaseAllHandler`).
  const std::shared_ptr<ApplicationDownloadHandler>& applicationDownloadHandler() const { return applicationDownloadHandler_; }
  const std::shared_ptr<GetUsernameHandler>& getUsernameHandler() const { return getUsernameHandler_; }
  const std::shared_ptr<LoadSettingsHandler>& loadSettingsHandler() const { return loadSettingsHandler_; }
  const std::shared_ptr<LoadReviewWorkflowHandler>& loadReviewWorkflowHandler() const { return loadReviewWorkflowHandler_; }
  const std::shared_ptr<LoadUnboundedDeviceHandler>& loadUnboundedDevicesHandler() const { return loadUnboundedDevicesHandler_; }
  const std::shared_ptr<RegisterPushDeviceWithInstalledAppsHandler>& registerPushDeviceHandler() const {
    return registerPushDeviceHandler_;
  }

  // Derived properties.
  /// The login handler's `isLoggedIn`; NO without one.
  bool isLoggedIn() const;
  /// The login handler's server URL; none without one.
  std::optional<std::string> serverUrl() const override;
  /// The login handler's error text, else the localized "Login failed: Unknown error".
  std::string loginErrorMessage() const;
  /// The configuration's connection timeout in seconds.
  double connectionTimeout() const override;
  Date currentDate() const override;
  std::shared_ptr<ModernDataManager> modern() const;
  /// The login handler's cookies.
  std::optional<Cookies> loginCookies() const;

  // --- Helpers -------------------------------------------------------------------------------

  /// Shows the login screen again through the application delegate.
  void reloadControllerAnimated(bool animated);
  /// Detaches and drops the loaders (and, with `includeLoginHandler`, the login handler).
  void releaseAllHandler(bool includeLoginHandler);

  // --- Login entry points (YES: started; the outcome reaches the delegate later) -------------

  bool loginManagedWithLoginDelegate(std::shared_ptr<LoginHandlerDelegate> delegate);
  bool loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& password,
                     const std::optional<std::string>& serverUrl, std::shared_ptr<LoginHandlerDelegate> loginDelegate,
                     const std::optional<std::string>& acceptingTermsOfType = std::nullopt,
                     std::optional<std::int64_t> inVersion = std::nullopt);
  /// Presents the single-sign-on request; its web view reports back through
  /// `singleSingOnLoginSuccededOnServer`.
  void loginWithSingleSignOnWithRequest(const std::shared_ptr<SingleSignOnPresenting>& request,
                                        std::shared_ptr<LoginHandlerDelegate> withLoginDelegate);
  /// The web sign-on saw the session cookie: the cookies go to the shared storage and the
  /// login handler, then the chain starts.
  void singleSingOnLoginSuccededOnServer(const std::string& serverUrl, const Cookies& withCookies);

  // --- Chain callbacks -----------------------------------------------------------------------

  void loginSucceded() override;
  void loginFailedWithResponse(std::shared_ptr<URLConnection> connection) override;
  void settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) override;
  void userLoaded(std::shared_ptr<UserModel> user) override;
  void loadTeacherCourses();
  void loadReviewWorkflow();
  void reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>& workflow) override;
  void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list) override;

  // --- Requests and session ------------------------------------------------------------------

  /// Device headers (bound to the enrolment and session servers' origins) and the user agent.
  void prepareUrlRequest(platform::URLRequest& request) const override;
  /// The login handler's judgement; YES without one.
  bool checkResponse(const URLConnection& connection, bool logout) override;
  /// Ends the session and leaves nothing of the user behind: server session, cookies,
  /// authorization, courses, models, public-app infos, install lists and compliance cache.
  void logout();
  /// The observer of "BrenvoldLogout".
  void onLogout(const platform::Notification& notification);

  // Passwords.
  void savePassword(const std::optional<std::string>& password, const std::optional<std::string>& forUser,
                    const std::optional<std::string>& onServer);
  void savePasswordOfSharedUser(const std::optional<std::string>& password, const std::optional<std::string>& ofSharedUser);
  void clearPasswordOfLastSharedUserIfNotCurrent();
  void clearPasswordOfLastSharedUser();

  // --- App list ------------------------------------------------------------------------------

  /// NO while a load runs.
  bool reloadAppsAndInstalledApps() override;
  bool isApplicationListReloading() const;
  /// 0.1 s later on the main loop: re-announce the held list, then reload it when it is older than
  /// 10 minutes and the user may read applications.
  void refreshApplicationList();
  bool applicationListShouldBeReloaded() const;
  /// -1 without a list; else whole minutes since its fill, rounded up.
  std::int64_t applicationListAgeInMinutes() const;

  // --- Native installs -----------------------------------------------------------------------

  bool installApp(const std::shared_ptr<AppVersionModel>& version) override;
  void installApplications(const Versions& versions) override;
  void checkAppsForInstall();
  void installNativeApplications();
  bool isInstallingApp(const AppVersionModel& version) const override;
  void markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool to) override;

  // The manifest connection's delegate.
  std::optional<platform::URLRequest> willSendRequest(URLConnection& connection, platform::URLRequest request,
                                                      const platform::HTTPURLResponse& redirectResponse) override;
  void didReceiveResponse(URLConnection& connection, const platform::HTTPURLResponse& response) override;
  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

  // --- Compliance ----------------------------------------------------------------------------

  /// Drops the cache and posts "ComplianceViolationsChangedNotification".
  void resetComplianceViolations() override;
  /// The cached model (the completion is then not called); else none, and a load whose result is
  /// cached and handed to `completion`.
  std::shared_ptr<ComplianceViolationsModel> loadComplianceViolations(ComplianceCompletion completion) override;

  // --- Public store, review step, permissions, errors ----------------------------------------

  bool requestPublicApplications(const std::optional<std::string>& searchText);
  bool arePublicApplicationsRequested() const;
  void requestedPublicApplicationsLoaded(const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) override;
  bool loadReviewWorkflowNextStepForAppUuid(const std::string& appUuid, const std::string& versionUuid);
  void reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step, const std::string& appUuid,
                                const std::string& versionUuid) override;
  bool loadPermissions(std::shared_ptr<PermissionList> permissions, const std::shared_ptr<AppVersionModel>& application);
  void permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string& appUuid,
                         const std::string& versionUuid) override;
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const override;

  // --- Push ----------------------------------------------------------------------------------

  void registerAPN();
  void setApnToken(const std::optional<std::string>& token);
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
  /// Banner (while active), then the payload's "COMMAND" while logged in, then an app-list reload.
  void didReceiveRemoteNotification(const nlohmann::json& payload);
  void didReceiveLocalNotification(const nlohmann::json& notification) { (void)notification; }
  /// The banner text of a payload: "aps"/"alert" (text, or "loc-key" with "loc-args", or "body"),
  /// else the localized "Notification". Only keys of the string tables are formatted.
  static std::string notificationMessage(const nlohmann::json& payload);

  // --- Activation and device -----------------------------------------------------------------

  void applicationDidBecomeActive();
  void applicationWillEnterForeground();
  void applicationWillResignActive() {}
  void checkSharedDeviceLoginNeeded();
  void updateDevice();
  void deviceRefresh() override;

  // --- Answers to the seams (DataManagerProtocol, OlderClientSession, CatalogSession) ---------

  std::optional<bool> serverSettingsUseCategories() const override;
  std::optional<bool> versionHasExtendedPushSubscription() const override;
  bool hasApplicationList() const override { return applicationList_ != nullptr; }
  void validateActionTypes() override;
  std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> allAppVersionsSorted() const override;
  std::vector<std::shared_ptr<CatalogueVersion>> versionsOfApp(const std::string& appUuid) const override;

  bool reviewWorkflowActive() const override;
  bool anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const override;
  void resetDeviceAndReturnToLogin() override;
  bool isLoggedInManaged() const override;
  bool isShared() const override;
  bool needsSharedDeviceLogin() const override;
  bool isEnrolled() const override;
  void logoutModernSession() override;
  void initCurrentAuthorizationLoadedWithData(const platform::Data& data) override;
  brenvoldkit::LoginObject createLoginObject(const std::optional<std::string>& user,
                                             const std::optional<std::string>& password,
                                             const std::optional<std::string>& termsType,
                                             std::optional<std::int64_t> termsVersion) const override;
  std::optional<std::string> currentUserUuid() const override;

  std::shared_ptr<const CatalogUserRights> userRights() const override;
  bool useCategories() const override;
  bool webLinkAddToHomeScreenAsDefault() const override;
  std::shared_ptr<const Configuration> brandingConfiguration() const override { return configuration_; }
  std::int64_t detectInstallationStatus(const AppVersionModel& version) const override;
  std::optional<InstalledVersionDetection> detectInstalledVersionForApp(const AppVersionModel& version) const override;
  bool checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel& version) const override;
  bool isSubscribedToAppWithUuid(const std::optional<std::string>& appUuid) const override;
  bool isVersionOfThisApp(const AppVersionModel& version) const override;
  bool isDeviceEnrolled() const override;
  std::optional<std::string> managedDeviceUuid() const override;
  std::optional<std::int64_t> publicAppActionType(const std::string& identifier) const override;
  void setActionType(std::int64_t actionType, const std::string& identifier) override;
  bool canOpenURL(const std::string& url) const override;
  bool openURL(const std::string& url) override;
  void showNotificationWithMessage(const std::string& message) override;
  void showErrorAlert(const std::string& title, const std::string& message) override;

 private:
  void ensureLoginHandler();
  /// Keeps the delegate of a login that was started (answering one it replaces).
  void beginLogin(std::shared_ptr<LoginHandlerDelegate> delegate);
  /// Ends a login whose chain cannot go on: one failure, and nothing of the login kept.
  void cutChain();
  static bool isLoginScreen(const std::shared_ptr<platform::ui::ViewController>& controller);
  void dropSessionModels();
  /// Answers the waiting login delegate once and forgets it.
  void answerLoginDelegate(bool succeeded, std::shared_ptr<URLConnection> connection = nullptr);
  void afterUserLoaded();
  void finishManifestRequest();
  void announceVersions(const Versions& versions);
  void showLoadingAppsFailedAlert(bool hadList);
  void handleCommand(const nlohmann::json& payload);

  std::shared_ptr<Configuration> configuration_;
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi_;
  mutable std::shared_ptr<ApplicationActionHandler> applicationActionHandler_;
  std::shared_ptr<LoginHandlerDelegate> loginDelegate_;
  std::shared_ptr<LoginHandler> loginHandler_;

  std::shared_ptr<ApplicationDownloadHandler> applicationDownloadHandler_;
  std::shared_ptr<RequestPublicAppHandler> requestPublicAppHandler_;
  std::shared_ptr<LoadUnboundedDeviceHandler> loadUnboundedDevicesHandler_;
  std::shared_ptr<LoadReviewWorkflowHandler> loadReviewWorkflowHandler_;
  std::shared_ptr<LoadReviewWorkflowNextStepHandler> loadReviewWorkflowNextStepHandler_;
  std::shared_ptr<GetUsernameHandler> getUsernameHandler_;
  std::shared_ptr<LoadSettingsHandler> loadSettingsHandler_;
  std::shared_ptr<LoadPermissionsHandler> loadPermissionsHandler_;
  std::shared_ptr<RegisterPushDeviceWithInstalledAppsHandler> registerPushDeviceHandler_;

  std::vector<std::shared_ptr<PublicAppModel>> requestedPublicApps_;
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel_;
  std::shared_ptr<const ReviewWorkflowStepModel> reviewWorkflowNextStep_;
  std::optional<PermissionList> loadedPermissions_;
  std::shared_ptr<UserModel> userModel_;
  std::shared_ptr<ServerSettingsModel> serverSettings_;
  std::optional<std::string> apnToken_;
  Versions installApplications_;
  Versions installingApplications_;
  std::shared_ptr<URLConnection> manifestConnection_;
  bool userHasLoggedOut_ = false;
  std::map<std::string, std::string> errorCodes_;
  std::shared_ptr<ApplicationListModel> applicationList_;
  std::shared_ptr<ComplianceViolationsModel> complianceViolationsModel_;
  /// A login's chain runs (from the first success report to the delegate's answer).
  bool chainRunning_ = false;
  platform::NotificationCenter::ObserverToken logoutObserver_;
};

}  // namespace brenvold
