// SPDX-License-Identifier: Apache-2.0
#include "app/session/SessionPorts.h"

#include "app/components/GrayscaleAlertView.h"
#include "app/components/NotificationHelper.h"
#include "app/config/Configuration.h"
#include "app/session/AppSettings.h"
#include "app/session/CatalogSession.h"
#include "app/session/DataManager.h"
#include "app/session/LoginSession.h"
#include "app/session/ModernDataManager.h"
#include "app/session/ShellSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

std::shared_ptr<AppVersionModel> sharedVersion(const AppVersionModel& version) {
  return std::const_pointer_cast<AppVersionModel>(version.shared_from_this());
}

/// The coordinator as the catalogue and the store ask it.
class CoordinatorCatalogSession final : public CatalogSession {
 public:
  explicit CoordinatorCatalogSession(std::shared_ptr<DataManager> coordinator) : c_(std::move(coordinator)) {}
  const DataManager* coordinator() const { return c_.get(); }

  std::shared_ptr<NewerSession> newerSession() const override { return c_->modern(); }
  std::shared_ptr<const CatalogUserRights> userRights() const override { return c_->models().userRights(); }
  bool useCategories() const override { return c_->models().useCategories(); }
  std::shared_ptr<ReviewWorkflowModel> reviewWorkflowModel() const override {
    return c_->models().reviewWorkflowModel();
  }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return c_->models().applicationList(); }
  std::vector<std::shared_ptr<PublicAppModel>> requestedPublicApps() const override {
    return c_->models().requestedPublicApps();
  }
  Date currentDate() const override {
    return std::chrono::time_point_cast<Date::duration>(platform::RunLoop::main().clock()->wallNow());
  }
  bool isInstallingApp(const AppVersionModel& version) const override {
    return c_->installer().isInstallingApp(version);
  }
  void markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool installing) override {
    c_->installer().markInstallingApp(version, installing);
  }
  bool installApp(const std::shared_ptr<AppVersionModel>& version) override {
    return c_->installer().installApp(version);
  }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    c_->installer().installApplications(versions);
  }
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const override {
    return c_->localizedErrorMessageForCode(code);
  }
  bool reloadAppsAndInstalledApps() override { return c_->models().reloadAppsAndInstalledApps(); }
  bool webLinkAddToHomeScreenAsDefault() const override {
    const auto& configuration = c_->configuration();
    return configuration && configuration->webLinkAddToHomeScreenAsDefault();
  }
  std::shared_ptr<const Configuration> brandingConfiguration() const override { return c_->configuration(); }

  std::shared_ptr<ComplianceViolationsModel> loadComplianceViolations(ComplianceCallback callback) override {
    return c_->models().loadComplianceViolations(std::move(callback));
  }
  void resetComplianceViolations() override { c_->models().resetComplianceViolations(); }
  void deviceRefresh() override { c_->deviceRefresh(); }

  std::int64_t detectInstallationStatus(const AppVersionModel& version) const override {
    return c_->modern()->detectInstallationStatusOfAppVersion(sharedVersion(version)).installationStatus;
  }
  std::optional<InstalledVersionDetection> detectInstalledVersionForApp(const AppVersionModel& version) const override {
    const auto found = c_->modern()->detectInstalledVersionForApp(sharedVersion(version));
    InstalledVersionDetection out;
    out.isInstalled = found.isInstalled();
    out.source = static_cast<int>(found.source);
    out.installedVersion = found.installedVersion;
    out.installedVersionUuid = found.installedVersionUuid;
    return out;
  }
  bool checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel& version) const override {
    return c_->modern()->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(version);
  }
  bool isSubscribedToAppWithUuid(const std::optional<std::string>& appUuid) const override {
    return appUuid && c_->modern()->isSubscribedToAppWithUuid(*appUuid);
  }
  bool isVersionOfThisApp(const AppVersionModel& version) const override {
    return c_->modern()->isVersionOfThisApp(&version);
  }

  bool isDeviceEnrolled() const override { return c_->settings()->isDeviceEnrolled(); }
  std::optional<std::string> managedDeviceUuid() const override { return c_->settings()->managedDeviceUuid(); }
  std::optional<std::int64_t> publicAppActionType(const std::string& identifier) const override {
    const auto& infos = c_->settings()->publicAppInfos();
    const auto it = infos.find(identifier);
    return it == infos.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  }
  void setActionType(std::int64_t actionType, const std::string& identifier) override {
    c_->settings()->setActionType(actionType, identifier);
  }

  bool canOpenURL(const std::string& url) const override { return platform::ui::Application::shared().canOpenURL(url); }
  bool openURL(const std::string& url) override {
    auto& application = platform::ui::Application::shared();
    if (!application.canOpenURL(url)) return false;
    application.open(url);
    return true;
  }
  void showNotificationWithMessage(const std::string& message) override {
    NotificationHelper::showNotificationWithMessage(message);
  }
  void showErrorAlert(const std::string& title, const std::string& message) override {
    GrayscaleAlertView::showErrorAlert(title, message);
  }

  std::shared_ptr<ApplicationActionHandler> applicationActionHandler() const override {
    return c_->applicationActionHandler();
  }
  std::shared_ptr<UserModel> userModel() const override { return c_->models().userModel(); }
  bool requestPublicApplications(const std::optional<std::string>& searchText) override {
    return c_->models().requestPublicApplications(searchText);
  }
  bool isApplicationListReloading() const override { return c_->models().isApplicationListReloading(); }

 private:
  std::shared_ptr<DataManager> c_;
};

/// The coordinator as the login screens and the login steps ask it.
class CoordinatorLoginSession final : public LoginSession {
 public:
  explicit CoordinatorLoginSession(std::shared_ptr<DataManager> coordinator) : c_(std::move(coordinator)) {}
  const DataManager* coordinator() const { return c_.get(); }

  std::shared_ptr<Configuration> configuration() const override { return c_->configuration(); }
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const override { return c_->brenvoldApi(); }
  std::shared_ptr<NewerSession> newerSession() const override { return c_->modern(); }
  bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     std::shared_ptr<LoginHandlerDelegate> delegate, const std::optional<std::string>& termsType,
                     std::optional<std::int64_t> termsVersion) override {
    return c_->chain().loginWithUser(user, password, serverUrl, std::move(delegate), termsType, termsVersion);
  }
  bool loginManaged(std::shared_ptr<LoginHandlerDelegate> delegate) override {
    return c_->chain().loginManagedWithLoginDelegate(std::move(delegate));
  }
  void loginWithSingleSignOn(const std::shared_ptr<SingleSignOnPresenting>& request,
                             std::shared_ptr<LoginHandlerDelegate> delegate) override {
    c_->chain().loginWithSingleSignOnWithRequest(request, std::move(delegate));
  }
  void singleSignOnLoginSucceeded(const std::string& server,
                                  const std::vector<platform::HTTPCookie>& cookies) override {
    c_->chain().singleSingOnLoginSuccededOnServer(server, cookies);
  }
  // As a login that got no answer: the coordinator tells its login delegate once and drops it.
  void singleSignOnLoginCancelled() override { c_->chain().loginFailedWithResponse(nullptr); }
  bool userHasLoggedOut() const override { return c_->chain().userHasLoggedOut(); }
  void setUserHasLoggedOut(bool loggedOut) override { c_->chain().setUserHasLoggedOut(loggedOut); }
  std::string loginErrorMessage() const override { return c_->chain().loginErrorMessage(); }
  void savePassword(const std::string& password, const std::string& user, const std::string& server) override {
    c_->chain().savePassword(password, user, server);
  }
  void savePasswordOfSharedUser(const std::string& password, const std::string& user) override {
    c_->chain().savePasswordOfSharedUser(password, user);
  }
  void clearPasswordOfLastSharedUserIfNotCurrent() override { c_->chain().clearPasswordOfLastSharedUserIfNotCurrent(); }
  void reloadControllerAnimated(bool animated) override { c_->reloadControllerAnimated(animated); }

 private:
  std::shared_ptr<DataManager> c_;
};

/// Answers one login of the coordinator, once.
class LoginAnswer : public LoginHandlerDelegate {
 public:
  LoginAnswer(std::weak_ptr<DataManager> coordinator, ShellSession::LoginCompletion done)
      : coordinator_(std::move(coordinator)), done_(std::move(done)) {}
  void loginSucceded() override { answer(true); }
  void loginFailedWithResponse(std::shared_ptr<URLConnection>) override { answer(false); }

 private:
  void answer(bool succeeded) {
    if (!done_) return;
    auto done = std::move(done_);
    done_ = nullptr;
    const auto coordinator = coordinator_.lock();
    done(succeeded, succeeded || !coordinator ? std::string() : coordinator->chain().loginErrorMessage());
  }
  std::weak_ptr<DataManager> coordinator_;
  ShellSession::LoginCompletion done_;
};

/// The coordinator as the application delegate, the side menu and the quick actions ask it.
class CoordinatorShellSession final : public ShellSession {
 public:
  explicit CoordinatorShellSession(std::shared_ptr<DataManager> coordinator) : c_(std::move(coordinator)) {}
  const DataManager* coordinator() const { return c_.get(); }

  void registerAPN() override { c_->push().registerAPN(); }
  void applicationWillResignActive() override {}
  void applicationDidBecomeActive() override { c_->applicationDidBecomeActive(); }
  void applicationWillEnterForeground() override { c_->applicationWillEnterForeground(); }
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token) override {
    c_->push().didRegisterForRemoteNotificationsWithDeviceToken(token);
  }
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override {
    c_->push().didFailToRegisterForRemoteNotificationsWithError(error);
  }
  void didReceiveRemoteNotification(const nlohmann::json& payload) override {
    c_->push().didReceiveRemoteNotification(payload);
  }
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  void loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     LoginCompletion done) override {
    auto answer = std::make_shared<LoginAnswer>(c_, std::move(done));
    // The coordinator holds its login delegate; a login it refuses to start is answered here.
    if (!c_->chain().loginWithUser(user, password, serverUrl, answer)) answer->loginFailedWithResponse(nullptr);
  }
  SessionGeneration::Token sessionToken() const override { return c_->sessionGeneration()->token(); }
  bool isLoggedIn() const override { return c_->chain().isLoggedIn(); }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return c_->models().applicationList(); }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return c_->models().serverSettings(); }
  std::shared_ptr<UserModel> userModel() const override { return c_->models().userModel(); }
  std::shared_ptr<Configuration> configuration() const override { return c_->configuration(); }
  bool isShared() const override { return c_->modern()->isShared(); }
  bool isEnrolled() const override { return c_->modern()->isEnrolled(); }
  bool showTeacherView() const override { return c_->modern()->showTeacherView(); }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override {
    return c_->modern()->currentAuthorization();
  }
  std::vector<brenvoldkit::Course> teacherCourses() const override { return c_->modern()->education().teacherCourses; }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    c_->installer().installApplications(versions);
  }

 private:
  std::shared_ptr<DataManager> c_;
};

template <typename Port, typename Adapter>
bool installedBy(const std::shared_ptr<Port>& port, const DataManager& coordinator) {
  const auto adapter = std::dynamic_pointer_cast<Adapter>(port);
  return adapter && adapter->coordinator() == &coordinator;
}

}  // namespace

void startSession(std::shared_ptr<AppSettings> settings, std::shared_ptr<ModernDataManager> newer) {
  if (dataManagerSlot().get()) return;
  const auto coordinator = std::make_shared<DataManager>(std::move(settings), std::move(newer));
  dataManagerSlot().set(coordinator);
  coordinator->install();
}

Installed<std::function<std::shared_ptr<ApplicationActionHandler>()>>& applicationActionHandlerMakerSlot() {
  static auto* slot = new Installed<std::function<std::shared_ptr<ApplicationActionHandler>()>>();
  return *slot;
}

void installSessionPorts(const std::shared_ptr<DataManager>& coordinator) {
  CatalogSession::setInstance(std::make_shared<CoordinatorCatalogSession>(coordinator));
  LoginSession::setShared(std::make_shared<CoordinatorLoginSession>(coordinator));
  ShellSession::setShared(std::make_shared<CoordinatorShellSession>(coordinator));
}

void uninstallSessionPorts(const DataManager& coordinator) {
  if (installedBy<CatalogSession, CoordinatorCatalogSession>(CatalogSession::instance(), coordinator)) {
    CatalogSession::setInstance(nullptr);
  }
  if (installedBy<LoginSession, CoordinatorLoginSession>(LoginSession::shared(), coordinator)) {
    LoginSession::setShared(nullptr);
  }
  if (installedBy<ShellSession, CoordinatorShellSession>(ShellSession::shared(), coordinator)) {
    ShellSession::setShared(nullptr);
  }
}

}  // namespace brenvold
