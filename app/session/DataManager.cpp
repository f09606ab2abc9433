// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManager.h"

#include <cmath>
#include <mutex>

#include "app/components/GrayscaleAlertView.h"
#include "app/components/ShellConfiguration.h"
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/LoadUnboundedDeviceHandler.h"
#include "app/olderclient/RegisterPushDeviceWithInstalledAppsHandler.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/olderclient/UpdateDeviceHandler.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/FileShares.h"
#include "app/session/ModernDataManager.h"
#include "app/session/SingleSignOnPresenting.h"
#include "app/support/StringHelpers.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {
namespace {

constexpr std::string_view kSessionLog = "session";

std::mutex& dataManagerMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<DataManager>& dataManagerTestInstance() {
  static std::shared_ptr<DataManager> manager;
  return manager;
}
std::shared_ptr<DataManager>& dataManagerOwnInstance() {
  static std::shared_ptr<DataManager> manager;
  return manager;
}
DataManager::ApplicationActionHandlerMaker& actionHandlerMaker() {
  static DataManager::ApplicationActionHandlerMaker maker;
  return maker;
}


void assertMain(std::string_view who) { platform::RunLoop::assertMainThread(who); }

/// The facts the rights rules read of a catalogue version.
CatalogueVersionFacts versionFacts(const AppVersionModel& version) {
  CatalogueVersionFacts out;
  out.releaseStatus = version.releaseStatus().value_or("");
  out.hasWorkflowStep = version.workflowStep() != nullptr;
  out.assigneeUuid = version.assigneeUuid();
  if (const auto& operations = version.allowedAppstoreOperations()) out.allowedAppstoreOperations = operations->operations();
  return out;
}

/// What the catalogue reads of the signed-in user's rights, from the user model.
class UserModelRights final : public CatalogUserRights {
 public:
  explicit UserModelRights(std::shared_ptr<UserModel> user) : user_(std::move(user)) {}

  bool versionHasSplitPermissions() const override { return user_->versionHasSplitPermissions(); }
  bool appFilterShouldIncludeReviewAndDevelopment() const override {
    return user_->appFilterShouldIncludeReviewAndDevelopment();
  }
  bool isAllowedToReadReviewVersion(const AppVersionModel& version) const override {
    return user_->isAllowedToReadReviewVersion(versionFacts(version));
  }
  bool isAllowedToReadDevelopmentVersion(const AppVersionModel& version) const override {
    return user_->isAllowedToReadDevelopmentVersion(versionFacts(version));
  }
  bool isAssignedTo(const AppVersionModel& version) const override { return user_->isAssignedTo(versionFacts(version)); }
  bool isAllowedToApprove(const AppVersionModel& version) const override {
    return user_->isAllowedToApprove(versionFacts(version));
  }
  bool isAllowedToReject(const AppVersionModel& version) const override {
    return user_->isAllowedToReject(versionFacts(version));
  }
  bool versionHasAppDeploying() const override { return user_->versionHasAppDeploying(); }

 private:
  std::shared_ptr<UserModel> user_;
};

}  // namespace

// --- Creation ----------------------------------------------------------------------------------

std::shared_ptr<DataManager> DataManager::instance() {
  std::unique_lock lock(dataManagerMutex());
  if (auto test = dataManagerTestInstance()) return test;
  auto& own = dataManagerOwnInstance();
  if (!own) {
    own = std::make_shared<DataManager>();
    lock.unlock();
    own->install();
  }
  return own;
}

std::shared_ptr<DataManager> DataManager::setInstanceForTesting(std::shared_ptr<DataManager> manager) {
  std::lock_guard lock(dataManagerMutex());
  auto previous = std::move(dataManagerTestInstance());
  dataManagerTestInstance() = std::move(manager);
  return previous;
}

DataManager::DataManager() {
  reinit();
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      constBrenvoldLogoutNotification, nullptr, [this](const platform::Notification& note) { onLogout(note); });
}

DataManager::~DataManager() {
  releaseAllHandler(true);
  if (auto connection = std::move(manifestConnection_)) connection->cancel();
}

void DataManager::setApplicationActionHandlerMaker(ApplicationActionHandlerMaker maker) {
  std::lock_guard lock(dataManagerMutex());
  actionHandlerMaker() = std::move(maker);
}

void DataManager::install() {
  std::weak_ptr<DataManager> weak = weak_from_this();
  setSharedDataManagerSupplier([weak]() -> std::shared_ptr<DataManagerProtocol> { return weak.lock(); });
  setShellConfigurationSupplier([weak]() -> std::shared_ptr<Configuration> {
    auto self = weak.lock();
    return self ? self->configuration() : nullptr;
  });
  setOlderClientSession(shared_from_this());
  CatalogSession::setInstance(shared_from_this());
  modern()->clearFileSharesOnLogout = [] { FileShares::installed().clearFileSharesOnLogout(); };
}

void DataManager::uninstall() {
  if (sharedDataManager().get() == static_cast<DataManagerProtocol*>(this)) {
    setSharedDataManagerSupplier(nullptr);
    setShellConfigurationSupplier(nullptr);
  }
  if (&olderClientSession() == static_cast<OlderClientSession*>(this)) setOlderClientSession(nullptr);
  if (CatalogSession::instance().get() == static_cast<CatalogSession*>(this)) CatalogSession::setInstance(nullptr);
}

void DataManager::reinit() {
  userHasLoggedOut_ = false;
  brenvoldApi_ = std::make_shared<brenvoldkit::BrenvoldApi>();
  configuration_ = std::make_shared<Configuration>();
  installApplications_.clear();
  installingApplications_.clear();
  applicationActionHandler_.reset();
  errorCodes_ = {{"2003", localizedStringForKey("AlreadyExistsDesc")},
                 {"2004", localizedStringForKey("AlreadyRequestedDesc")},
                 {"2007", localizedStringForKey("ApplicationRejectedDesc")}};
  modern()->initPushDeviceWithApnToken(apnToken_.value_or(""));
}

// --- Derived properties ------------------------------------------------------------------------

std::shared_ptr<ApplicationActionHandler> DataManager::applicationActionHandler() const {
  if (!applicationActionHandler_) {
    ApplicationActionHandlerMaker maker;
    {
      std::lock_guard lock(dataManagerMutex());
      maker = actionHandlerMaker();
    }
    if (maker) applicationActionHandler_ = maker();
  }
  return applicationActionHandler_;
}

bool DataManager::isLoggedIn() const { return loginHandler_ && loginHandler_->isLoggedIn(); }

std::optional<std::string> DataManager::serverUrl() const {
  return loginHandler_ ? loginHandler_->serverUrl() : std::nullopt;
}

std::string DataManager::loginErrorMessage() const {
  if (loginHandler_ && nonEmptyText(loginHandler_->errorMessage())) return *loginHandler_->errorMessage();
  return localizedStringForKey("Login failed: Unknown error");
}

double DataManager::connectionTimeout() const {
  return configuration_ ? configuration_->connectionTimeout() : kDefaultConnectionTimeout;
}

CatalogSession::Date DataManager::currentDate() const {
  return std::chrono::time_point_cast<Date::duration>(platform::RunLoop::main().clock()->wallNow());
}

std::shared_ptr<ModernDataManager> DataManager::modern() const { return ModernDataManager::instance(); }

std::optional<DataManager::Cookies> DataManager::loginCookies() const {
  return loginHandler_ ? loginHandler_->cookies() : std::nullopt;
}

// --- Helpers -----------------------------------------------------------------------------------

void DataManager::reloadControllerAnimated(bool animated) {
  if (auto* delegate = appDelegate()) delegate->reloadControllerAnimated(animated);
}

void DataManager::releaseAllHandler(bool includeLoginHandler) {
  if (includeLoginHandler && loginHandler_) {
    loginHandler_->setDelegate({});
    loginHandler_.reset();
  }
  // The loaders hold their delegates weakly; dropping them is enough to detach a running load.
  if (applicationDownloadHandler_) applicationDownloadHandler_->cancelURLConnection();
  applicationDownloadHandler_.reset();
  getUsernameHandler_.reset();
  loadSettingsHandler_.reset();
  requestPublicAppHandler_.reset();
  loadReviewWorkflowHandler_.reset();
  loadReviewWorkflowNextStepHandler_.reset();
  loadPermissionsHandler_.reset();
  loadUnboundedDevicesHandler_.reset();
  registerPushDeviceHandler_.reset();
}

void DataManager::ensureLoginHandler() {
  if (loginHandler_ && !std::dynamic_pointer_cast<DefaultBrenvoldLoginHandler>(loginHandler_)) releaseAllHandler(true);
  if (!loginHandler_) {
    std::weak_ptr<LoginHandlerDelegate> self = std::static_pointer_cast<LoginHandlerDelegate>(shared_from_this());
    loginHandler_ = std::make_shared<DefaultBrenvoldLoginHandler>(self);
  }
}

void DataManager::dropSessionModels() {
  userModel_.reset();
  serverSettings_.reset();
  applicationList_.reset();
}

void DataManager::beginLogin(std::shared_ptr<LoginHandlerDelegate> delegate) {
  // A login that replaces one still running answers the earlier delegate: every login gets one answer.
  if (loginDelegate_ && loginDelegate_ != delegate) {
    auto replaced = std::move(loginDelegate_);
    replaced->loginFailedWithResponse(nullptr);
  }
  chainRunning_ = false;
  loginDelegate_ = std::move(delegate);
}

// --- Login entry points ------------------------------------------------------------------------

bool DataManager::loginManagedWithLoginDelegate(std::shared_ptr<LoginHandlerDelegate> delegate) {
  assertMain("DataManager::loginManagedWithLoginDelegate");
  dropSessionModels();
  ensureLoginHandler();
  const auto settings = AppSettings::instance();
  const bool started = loginHandler_->loginWithDeviceKey(settings->managedDeviceKey(), settings->managedServerUrl());
  if (started) beginLogin(std::move(delegate));
  return started;
}

bool DataManager::loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& password,
                                const std::optional<std::string>& serverUrl,
                                std::shared_ptr<LoginHandlerDelegate> loginDelegate,
                                const std::optional<std::string>& acceptingTermsOfType,
                                std::optional<std::int64_t> inVersion) {
  assertMain("DataManager::loginWithUser");
  dropSessionModels();
  ensureLoginHandler();
  if (modern()->isShared()) modern()->shouldStartSharedLoginCountdown = true;
  const bool started = loginHandler_->loginWithUser(user, password, serverUrl, acceptingTermsOfType, inVersion);
  if (started) beginLogin(std::move(loginDelegate));
  return started;
}

void DataManager::loginWithSingleSignOnWithRequest(const std::shared_ptr<SingleSignOnPresenting>& request,
                                                   std::shared_ptr<LoginHandlerDelegate> withLoginDelegate) {
  assertMain("DataManager::loginWithSingleSignOnWithRequest");
  dropSessionModels();
  ensureLoginHandler();
  beginLogin(std::move(withLoginDelegate));
  if (request) request->present();
}

void DataManager::singleSingOnLoginSuccededOnServer(const std::string& serverUrl, const Cookies& withCookies) {
  assertMain("DataManager::singleSingOnLoginSuccededOnServer");
  ensureLoginHandler();
  auto& storage = platform::HTTPCookieStorage::shared();
  for (const auto& cookie : withCookies) storage.setCookie(cookie);
  loginHandler_->setCookies(withCookies);
  loginHandler_->setServerUrl(serverUrl);
  loginHandler_->setLoginFailed(false);
  loginSucceded();
}

// --- Post-login chain --------------------------------------------------------------------------

void DataManager::answerLoginDelegate(bool succeeded, std::shared_ptr<URLConnection> connection) {
  chainRunning_ = false;
  if (succeeded) {
    if (auto delegate = std::move(loginDelegate_)) delegate->loginSucceded();
    return;
  }
  loginFailedWithResponse(std::move(connection));
}

void DataManager::cutChain() {
  // Nothing of a login that did not finish may stay: the user counts as not signed in.
  dropSessionModels();
  modern()->setCurrentAuthorization(nullptr);
  modern()->resetTeacherCourses();
  answerLoginDelegate(false);
}

void DataManager::loginSucceded() {
  assertMain("DataManager::loginSucceded");
  const auto settings = AppSettings::instance();
  settings->setCurrentUrl(loginHandler_ ? loginHandler_->serverUrl() : std::nullopt);
  settings->setCurrentUser(loginHandler_ ? loginHandler_->user() : std::nullopt);
  userHasLoggedOut_ = false;
  modern()->reinitUrlSession();
  // A second success report of the same login starts no second chain.
  if (serverSettings_ || chainRunning_) return;
  chainRunning_ = true;
  if (!loadSettingsHandler_) loadSettingsHandler_ = std::make_shared<LoadSettingsHandler>();
  std::weak_ptr<LoadSettingsDelegate> self = std::static_pointer_cast<LoadSettingsDelegate>(shared_from_this());
  if (!loadSettingsHandler_->loadSettings(self)) cutChain();
}

void DataManager::loginFailedWithResponse(std::shared_ptr<URLConnection> connection) {
  assertMain("DataManager::loginFailedWithResponse");
  chainRunning_ = false;
  if (loginHandler_) loginHandler_->setLoginFailed(true);
  if (auto delegate = std::move(loginDelegate_)) delegate->loginFailedWithResponse(std::move(connection));
  modern()->shouldStartSharedLoginCountdown = false;
}

void DataManager::settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) {
  assertMain("DataManager::settingsLoaded");
  if (!chainRunning_) return;  // the answer of a login that was cut or replaced
  if (!settings) return cutChain();
  serverSettings_ = std::move(settings);
  if (userModel_) return userLoaded(userModel_);
  if (!getUsernameHandler_) getUsernameHandler_ = std::make_shared<GetUsernameHandler>();
  std::weak_ptr<GetUsernameDelegate> self = std::static_pointer_cast<GetUsernameDelegate>(shared_from_this());
  if (!getUsernameHandler_->loadUsername(self)) cutChain();
}

void DataManager::userLoaded(std::shared_ptr<UserModel> user) {
  assertMain("DataManager::userLoaded");
  if (!chainRunning_) return;
  if (!user) return cutChain();
  userModel_ = std::move(user);
  if (modern()->isEnrolled()) {
    loadTeacherCourses();
  } else {
    if (!loadUnboundedDevicesHandler_) loadUnboundedDevicesHandler_ = std::make_shared<LoadUnboundedDeviceHandler>();
    std::weak_ptr<DataManager> weak = weak_from_this();
    const bool started = loadUnboundedDevicesHandler_->loadUnboundedDevice(
        [weak](std::optional<std::string> deviceUuid, std::optional<std::string> devicePassword) {
          auto self = weak.lock();
          if (!self) return;
          if (deviceUuid && devicePassword) {
            const auto settings = AppSettings::instance();
            settings->setManagedDeviceKey(devicePassword);
            settings->setManagedDeviceUuid(deviceUuid);
            settings->setManagedServerUrl(self->serverUrl());
          }
          self->loadTeacherCourses();
        });
    // A lookup still running carries the chain on with its own completion; one that could not be
    // made at all must not leave the chain waiting.
    if (!started && !loadUnboundedDevicesHandler_->isBusy()) loadTeacherCourses();
  }
  if (!chainRunning_ && !userModel_) return;  // a later step failed synchronously
  FileShares::installed().reloadShares();
  modern()->retrieveOrRegisterPushDevice();
}

void DataManager::loadTeacherCourses() {
  assertMain("DataManager::loadTeacherCourses");
  if (!chainRunning_) return;
  auto newer = modern();
  if (newer->serverSettings && newer->serverSettings->isEducation() && newer->hasEducationUserRole()) {
    std::weak_ptr<DataManager> weak = weak_from_this();
    newer->reloadTeacherCoursesWithCompletion([weak] {
      platform::RunLoop::postToMain([weak] {
        if (auto self = weak.lock()) self->loadReviewWorkflow();
      });
    });
    return;
  }
  newer->resetTeacherCourses();
  loadReviewWorkflow();
}

void DataManager::loadReviewWorkflow() {
  assertMain("DataManager::loadReviewWorkflow");
  if (!chainRunning_) return;
  updateDevice();
  if (!loadReviewWorkflowHandler_) loadReviewWorkflowHandler_ = std::make_shared<LoadReviewWorkflowHandler>();
  std::weak_ptr<LoadReviewWorkflowDelegate> self = std::static_pointer_cast<LoadReviewWorkflowDelegate>(shared_from_this());
  if (!loadReviewWorkflowHandler_->loadReviewWorkflow(self)) cutChain();
}

void DataManager::reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>& workflow) {
  assertMain("DataManager::reviewWorkflowLoaded");
  if (!chainRunning_) return;
  if (!workflow) return cutChain();
  reviewWorkflowModel_ = workflow;
  if (!reloadAppsAndInstalledApps()) cutChain();
}

void DataManager::applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list) {
  assertMain("DataManager::applicationListLoaded");
  auto newer = modern();
  if (!list) {
    showLoadingAppsFailedAlert(applicationList_ != nullptr);
  } else {
    applicationList_ = list;
  }
  newer->subscribeToThisApp();
  if (applicationList_) applicationList_->validateActionTypes();
  if (applicationList_ && newer->isEnrolled()) newer->refreshInstalledApps();
  auto& application = platform::ui::Application::shared();
  application.setApplicationIconBadgeNumber(0);
  const int badge = applicationList_ ? static_cast<int>(applicationList_->applicationIconBadgeNumber()) : 0;
  application.setApplicationIconBadgeNumber(badge);
  if (!(userModel_ && userModel_->versionHasExtendedPushSubscription()) && apnToken_ && applicationList_) {
    if (!registerPushDeviceHandler_) registerPushDeviceHandler_ = std::make_shared<RegisterPushDeviceWithInstalledAppsHandler>();
    std::vector<RegisterPushDeviceWithInstalledAppsHandler::AppVersion> installed;
    for (const auto& version : applicationList_->legacyInstalledApplications()) {
      installed.push_back({version->appUuid(), version->uuid(), version->version(), version->offers(ActionType::open)});
    }
    registerPushDeviceHandler_->sendInstalledApps(installed, badge);
  }
  platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
  if (!loginDelegate_) return;
  if (list) {
    answerLoginDelegate(true);
  } else {
    cutChain();
  }
}

void DataManager::showLoadingAppsFailedAlert(bool hadList) {
  const char* reason = !hadList ? "Please try again" : modern()->isEnrolled() ? "Connection failed" : "Session has expired";
  auto alert = std::make_shared<GrayscaleAlertView>(
      localizedStringForKey("Loading Apps has failed"), stringWithFormat("%@.", {localizedStringForKey(reason)}),
      std::dynamic_pointer_cast<platform::ui::AlertViewDelegate>(loginDelegate_), localizedStringForKey("OK"));
  alert->show();
}

// --- Requests and session ----------------------------------------------------------------------

void DataManager::prepareUrlRequest(platform::URLRequest& request) const {
  // The device headers go only to the enrolment and session servers (same origin, path prefix).
  modern()->addDeviceHeaders(request);
  URLRequestUserAgent::setDefaultUserAgent(request);
}

bool DataManager::checkResponse(const URLConnection& connection, bool logout) {
  return loginHandler_ ? loginHandler_->checkResponse(connection, logout) : true;
}

void DataManager::logout() {
  assertMain("DataManager::logout");
  if (loginHandler_) loginHandler_->logout();
  // Whatever kind of session it was, nothing of its user stays with the newer session either.
  auto newer = modern();
  newer->setCurrentAuthorization(nullptr);
  newer->resetTeacherCourses();
  newer->initPushDeviceWithApnToken(apnToken_.value_or(""));
  AppSettings::instance()->clearPublicAppInfosDictionary();
  requestedPublicApps_.clear();
  ApplicationDownloadHandler::reset();
  // The loaders keep the last model they parsed; the next user must not be handed any of it.
  releaseAllHandler(false);
  if (auto connection = std::move(manifestConnection_)) connection->cancel();
  installApplications_.clear();
  installingApplications_.clear();
  dropSessionModels();
  reviewWorkflowNextStep_.reset();
  loadedPermissions_.reset();
  if (complianceViolationsModel_) resetComplianceViolations();
  newer->shouldStartSharedLoginCountdown = false;
  chainRunning_ = false;
  userHasLoggedOut_ = true;
}

bool DataManager::isLoginScreen(const std::shared_ptr<platform::ui::ViewController>& controller) {
  return std::dynamic_pointer_cast<LoginScreen>(controller) != nullptr;
}

void DataManager::onLogout(const platform::Notification& notification) {
  (void)notification;
  logout();
  clearPasswordOfLastSharedUser();
  if (modern()->isShared()) AppSettings::instance()->setCurrentUser(std::nullopt);
  auto visible = ModernDataManager::visibleViewControllerForWindow(platform::ui::Application::shared().keyWindow());
  if (!isLoginScreen(visible)) reloadControllerAnimated(false);
}

void DataManager::savePassword(const std::optional<std::string>& password, const std::optional<std::string>& forUser,
                               const std::optional<std::string>& onServer) {
  if (configuration_->canSavePassword() && AppSettings::instance()->savePassword()) {
    BrenvoldKeychainManager::saveBrenvoldPasswordOfUser(forUser, password, onServer);
  } else {
    BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(forUser, onServer);
  }
}

void DataManager::savePasswordOfSharedUser(const std::optional<std::string>& password,
                                           const std::optional<std::string>& ofSharedUser) {
  const auto settings = AppSettings::instance();
  settings->setSavePassword(true);
  savePassword(password, ofSharedUser, settings->managedServerUrl());
  clearPasswordOfLastSharedUserIfNotCurrent();
  settings->setLastSharedUser(settings->currentUser());
}

void DataManager::clearPasswordOfLastSharedUserIfNotCurrent() {
  const auto settings = AppSettings::instance();
  const auto& last = settings->lastSharedUser();
  const auto& current = settings->currentUser();
  if (nonEmptyText(last) && nonEmptyText(current) && *last != *current) clearPasswordOfLastSharedUser();
}

void DataManager::clearPasswordOfLastSharedUser() {
  const auto settings = AppSettings::instance();
  const auto last = settings->lastSharedUser();
  const auto server = settings->managedServerUrl();
  if (!nonEmptyText(last) || !nonEmptyText(server)) return;
  BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(last, server);
  settings->setLastSharedUser(std::nullopt);
}

// --- App list ----------------------------------------------------------------------------------

bool DataManager::reloadAppsAndInstalledApps() {
  assertMain("DataManager::reloadAppsAndInstalledApps");
  if (!applicationDownloadHandler_) applicationDownloadHandler_ = std::make_shared<ApplicationDownloadHandler>();
  std::weak_ptr<ApplicationDownloadDelegate> self = std::static_pointer_cast<ApplicationDownloadDelegate>(shared_from_this());
  return applicationDownloadHandler_->loadApplicationList(self);
}

bool DataManager::isApplicationListReloading() const {
  return applicationDownloadHandler_ && applicationDownloadHandler_->isApplicationListLoading();
}

std::int64_t DataManager::applicationListAgeInMinutes() const {
  if (!applicationList_) return -1;
  const double now = std::chrono::duration<double>(currentDate().time_since_epoch()).count() - platform::Date::referenceDateSince1970;
  return static_cast<std::int64_t>(std::ceil((now - applicationList_->initTime()) / 60.0));
}

bool DataManager::applicationListShouldBeReloaded() const { return applicationListAgeInMinutes() > 10; }

void DataManager::refreshApplicationList() {
  std::weak_ptr<DataManager> weak = weak_from_this();
  platform::RunLoop::main().postAfter(platform::Seconds(0.1), [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->applicationList_) {
      self->applicationList_->validateActionTypes();
      platform::ui::Application::shared().setApplicationIconBadgeNumber(
          static_cast<int>(self->applicationList_->applicationIconBadgeNumber()));
      platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
    }
    if (self->userModel_ && self->userModel_->couldReadApplications() && self->applicationListShouldBeReloaded()) {
      self->reloadAppsAndInstalledApps();
    }
  });
}

void DataManager::validateActionTypes() {
  if (applicationList_) applicationList_->validateActionTypes();
}

// --- Native installs ---------------------------------------------------------------------------

namespace {

bool holds(const DataManager::Versions& list, const AppVersionModel* version) {
  return std::any_of(list.begin(), list.end(), [version](const auto& held) { return held.get() == version; });
}

}  // namespace

bool DataManager::installApp(const std::shared_ptr<AppVersionModel>& version) {
  assertMain("DataManager::installApp");
  if (!version || version->type() != "NATIVE" || isInstallingApp(*version)) return false;
  installApplications(Versions{version});
  return true;
}

void DataManager::installApplications(const Versions& versions) {
  assertMain("DataManager::installApplications");
  for (const auto& version : versions) {
    if (version && version->canInstallNativeApp() && version->type() == "NATIVE") installApplications_.push_back(version);
  }
  checkAppsForInstall();
}

void DataManager::checkAppsForInstall() {
  if (!manifestConnection_ && !installApplications_.empty()) installNativeApplications();
}

void DataManager::installNativeApplications() {
  installingApplications_ = std::move(installApplications_);
  installApplications_.clear();
  std::string query;
  for (const auto& version : installingApplications_) {
    if (!version->isDeviceSupportedByApp()) continue;
    if (!query.empty()) query += '&';
    query += "versionUuid=" + platform::percentEncodeQueryValue(version->uuid().value_or(""));
  }
  const auto server = serverUrl();
  const auto url = server ? platform::URL::fromString(*server + "/brenvold/api/v1/apps/ios/manifest?" + query) : std::nullopt;
  if (!url) {
    // Without a server nothing can be asked: the versions are done.
    announceVersions(std::exchange(installingApplications_, {}));
    return;
  }
  platform::URLRequest request(*url, platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData,
                               platform::Seconds(connectionTimeout()));
  prepareUrlRequest(request);
  URLRequestUserAgent::setAcceptJson(request);
  manifestConnection_ = URLConnection::create(std::move(request), shared_from_this());
}

bool DataManager::isInstallingApp(const AppVersionModel& version) const {
  return holds(installApplications_, &version) || holds(installingApplications_, &version);
}

void DataManager::markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool to) {
  assertMain("DataManager::markInstallingApp");
  if (!version) return;
  if (to) {
    installingApplications_.push_back(version);
  } else {
    std::erase(installingApplications_, version);
  }
}

void DataManager::announceVersions(const Versions& versions) {
  for (const auto& version : versions) version->postActionTypeChanged();
}

std::optional<platform::URLRequest> DataManager::willSendRequest(URLConnection& connection, platform::URLRequest request,
                                                                 const platform::HTTPURLResponse& redirectResponse) {
  // The redirect answer's header fields only: the proposed request carries the device key.
  OlderRequestLog::redirect("", request, redirectResponse);
  if (&connection == manifestConnection_.get()) {
    const auto scheme = request.url().scheme();
    if (scheme != "http" && scheme != "https") return std::nullopt;
  }
  return request;
}

void DataManager::didReceiveResponse(URLConnection& connection, const platform::HTTPURLResponse& response) {
  platform::Log::debug(kSessionLog, stringWithFormat("### didReceiveResponse:\n%@\nStatus: %@\n",
                                                     {response.url().absoluteString(), std::to_string(response.statusCode())}));
  if (&connection != manifestConnection_.get()) return;
  auto& application = platform::ui::Application::shared();
  if (const auto location = response.value("Location"); location && platform::URL::fromString(*location)) {
    if (application.canOpenURL(*location)) application.open(*location);
  }
  auto newer = modern();
  for (const auto& version : installingApplications_) newer->hasInstalledWithAppVersion(*version);
  Versions done;
  if (application.applicationState() == platform::ui::Application::State::active) {
    done = std::exchange(installingApplications_, {});
  }
  // Dropped here: the connection still reports its end, which starts the versions queued meanwhile.
  manifestConnection_.reset();
  announceVersions(done);
}

void DataManager::connectionDidFinishLoading(URLConnection& connection) {
  platform::Log::debug(kSessionLog, stringWithFormat("### connectionDidFinishLoading:\n%@",
                                                     {connection.request().url().absoluteString()}));
  if (&connection == manifestConnection_.get()) manifestConnection_.reset();
  checkAppsForInstall();
}

void DataManager::didFailWithError(URLConnection& connection, const platform::NetworkError& error) {
  platform::Log::error(kSessionLog, stringWithFormat("### didFailWithError:%@", {error.localizedDescription()}));
  if (!manifestConnection_ || &connection != manifestConnection_.get()) return;
  manifestConnection_.reset();
  announceVersions(std::exchange(installingApplications_, {}));
}

// --- Compliance --------------------------------------------------------------------------------

void DataManager::resetComplianceViolations() {
  assertMain("DataManager::resetComplianceViolations");
  complianceViolationsModel_.reset();
  platform::NotificationCenter::defaultCenter().post(kComplianceViolationsChangedNotification);
}

std::shared_ptr<ComplianceViolationsModel> DataManager::loadComplianceViolations(ComplianceCompletion completion) {
  assertMain("DataManager::loadComplianceViolations");
  if (complianceViolationsModel_) return complianceViolationsModel_;
  auto handler = LoadComplianceViolationsHandler::handler();
  auto self = shared_from_this();
  handler->loadComplianceViolations(
      [self, handler, completion = std::move(completion)](const std::shared_ptr<ComplianceViolationsModel>& model) {
        self->complianceViolationsModel_ = model;
        if (completion) completion(model);
      });
  return nullptr;
}

// --- Public store, review step, permissions, errors --------------------------------------------

bool DataManager::requestPublicApplications(const std::optional<std::string>& searchText) {
  if (!requestPublicAppHandler_) requestPublicAppHandler_ = std::make_shared<RequestPublicAppHandler>();
  if (!nonEmptyText(searchText)) {
    requestedPublicApplicationsLoaded(std::vector<std::shared_ptr<PublicAppModel>>{});
    return true;
  }
  std::weak_ptr<RequestPublicAppDelegate> self = std::static_pointer_cast<RequestPublicAppDelegate>(shared_from_this());
  return requestPublicAppHandler_->requestPublicApplications(*searchText, self);
}

bool DataManager::arePublicApplicationsRequested() const {
  return requestPublicAppHandler_ && requestPublicAppHandler_->arePublicApplicationsRequested();
}

void DataManager::requestedPublicApplicationsLoaded(const std::optional<std::vector<std::shared_ptr<PublicAppModel>>>& apps) {
  requestedPublicApps_ = apps.value_or(std::vector<std::shared_ptr<PublicAppModel>>{});
  platform::NotificationCenter::defaultCenter().post(kRequestedPublicApplicationsLoadedNotification);
}

bool DataManager::loadReviewWorkflowNextStepForAppUuid(const std::string& appUuid, const std::string& versionUuid) {
  if (!loadReviewWorkflowNextStepHandler_) loadReviewWorkflowNextStepHandler_ = std::make_shared<LoadReviewWorkflowNextStepHandler>();
  std::weak_ptr<LoadReviewWorkflowStepDelegate> self = std::static_pointer_cast<LoadReviewWorkflowStepDelegate>(shared_from_this());
  return loadReviewWorkflowNextStepHandler_->loadReviewWorkflowNextStep(self, appUuid, versionUuid);
}

void DataManager::reviewWorkflowStepLoaded(const std::shared_ptr<const ReviewWorkflowStepModel>& step,
                                           const std::string& appUuid, const std::string& versionUuid) {
  reviewWorkflowNextStep_ = step;
  nlohmann::json info = {{"appUuid", appUuid}, {"versionUuid", versionUuid}};
  if (step) info["nextStep"] = true;
  platform::NotificationCenter::defaultCenter().post(kReviewWorkflowStepLoadedNotification, nullptr, std::move(info));
}

bool DataManager::loadPermissions(std::shared_ptr<PermissionList> permissions,
                                  const std::shared_ptr<AppVersionModel>& application) {
  if (!loadPermissionsHandler_) loadPermissionsHandler_ = std::make_shared<LoadPermissionsHandler>();
  std::weak_ptr<LoadPermissionsDelegate> self = std::static_pointer_cast<LoadPermissionsDelegate>(shared_from_this());
  return loadPermissionsHandler_->loadAclPermissions(self, std::move(permissions), application);
}

void DataManager::permissionsLoaded(const std::optional<PermissionList>& permissions, const std::string& appUuid,
                                    const std::string& versionUuid) {
  loadedPermissions_ = permissions;
  nlohmann::json info = {{"appUuid", appUuid}, {"versionUuid", versionUuid}};
  if (permissions) info["permissions"] = true;
  platform::NotificationCenter::defaultCenter().post(kPermissionsLoadedNotification, nullptr, std::move(info));
}

std::optional<std::string> DataManager::localizedErrorMessageForCode(const std::string& code) const {
  const auto it = errorCodes_.find(code);
  return it == errorCodes_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// --- Push --------------------------------------------------------------------------------------

void DataManager::registerAPN() {
  using namespace platform::ui::AuthorizationOptions;
  platform::ui::UserNotificationCenter::current().requestAuthorization(badge | sound | alert, {});
  platform::ui::Application::shared().registerForRemoteNotifications();
  if (apnToken_) platform::Log::debug(kSessionLog, "apnToken: " + *apnToken_);
}

void DataManager::setApnToken(const std::optional<std::string>& token) {
  apnToken_ = token;
  modern()->didSetApnToken(token.value_or(""));
}

void DataManager::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const auto byte : deviceToken) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0f];
  }
  setApnToken(token);
  // The token addresses this device's pushes: its value stays out of the log.
  platform::Log::debug(kSessionLog, "My token is: " + std::string(platform::kRedactedValue));
}

void DataManager::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  platform::Log::error(kSessionLog, "Failed to get token, error: " + error);
  setApnToken(std::nullopt);
}

std::string DataManager::notificationMessage(const nlohmann::json& payload) {
  std::optional<std::string> message;
  const auto aps = payload.is_object() ? payload.find("aps") : payload.end();
  if (aps != payload.end() && aps->is_object()) {
    const auto alert = aps->find("alert");
    if (alert != aps->end() && alert->is_object()) {
      const auto key = alert->find("loc-key");
      const auto body = alert->find("body");
      if (key != alert->end() && key->is_string()) {
        // Only a text of the string tables is a format; an unknown key is shown as it stands.
        const auto& name = key->get_ref<const std::string&>();
        const auto found = platform::Bundle::main().localizedString(name, "Localizable", "");
        const auto text = found.empty() ? std::nullopt : std::optional<std::string>(found);
        std::vector<std::string> arguments;
        if (const auto args = alert->find("loc-args"); args != alert->end() && args->is_array()) {
          for (const auto& argument : *args) arguments.push_back(argument.is_string() ? argument.get<std::string>() : argument.dump());
        }
        if (!text) {
          message = name;
        } else {
          message = arguments.empty() ? *text : stringWithFormat(*text, arguments);
        }
      } else if (body != alert->end() && body->is_string()) {
        message = localizedStringForKey(body->get_ref<const std::string&>());
      }
    } else if (alert != aps->end() && alert->is_string()) {
      message = localizedStringForKey(alert->get_ref<const std::string&>());
    }
  }
  if (!nonEmptyText(message)) message = localizedStringForKey("Notification");
  return *message;
}

void DataManager::didReceiveRemoteNotification(const nlohmann::json& payload) {
  assertMain("DataManager::didReceiveRemoteNotification");
  platform::Log::debug(kSessionLog, "didReceiveRemoteNotification: " + payload.dump());
  auto& application = platform::ui::Application::shared();
  const int badge = application.applicationIconBadgeNumber();
  application.setApplicationIconBadgeNumber(0);
  application.setApplicationIconBadgeNumber(badge);
  if (application.applicationState() == platform::ui::Application::State::active) {
    showNotificationWithMessage(notificationMessage(payload));
  }
  if (isLoggedIn()) handleCommand(payload);
  if (isLoggedIn() && userModel_ && userModel_->couldReadApplications()) reloadAppsAndInstalledApps();
}

void DataManager::handleCommand(const nlohmann::json& payload) {
  const auto command = payload.is_object() ? payload.find(kCommandKey) : payload.end();
  if (command == payload.end() || !command->is_string()) return;
  const auto& value = command->get_ref<const std::string&>();
  platform::Log::debug(kSessionLog, "COMMAND: " + value);
  if (value == kStateCompliant || value == kStateNonCompliant) {
    resetComplianceViolations();
  } else if (value == kStateWithdrawn) {
    AppSettings::instance()->setResetContent(true);
    if (auto* delegate = appDelegate()) {
      delegate->popToRootViewControllerAnimated(true);
      delegate->reloadControllerAnimated(true);
    }
  }
}

// --- Activation and device ---------------------------------------------------------------------

void DataManager::applicationDidBecomeActive() {
  assertMain("DataManager::applicationDidBecomeActive");
  checkSharedDeviceLoginNeeded();
  if (isLoggedIn() && userModel_ && userModel_->couldReadApplications() && !installingApplications_.empty() &&
      !manifestConnection_) {
    announceVersions(std::exchange(installingApplications_, {}));
  }
  if (isLoggedIn()) {
    updateDevice();
    resetComplianceViolations();
    FileShares::installed().reloadShares();
  }
}

void DataManager::applicationWillEnterForeground() {
  if (isLoggedIn()) refreshApplicationList();
}

void DataManager::checkSharedDeviceLoginNeeded() {
  auto newer = modern();
  if (!newer->isEnrolled()) return;
  newer->loadDeviceWithDeviceLoadedHandler([newer](std::shared_ptr<brenvoldkit::Device>) {
    platform::RunLoop::postToMain([newer] {
      if (newer->needsSharedDeviceLogin()) platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification);
    });
  });
}

void DataManager::updateDevice() {
  const auto uuid = AppSettings::instance()->managedDeviceUuid();
  if (!nonEmptyText(uuid)) return;
  nlohmann::json properties = {{"pushEnabled", apnToken_.has_value()},
                               {"boundApp", platform::Bundle::main().bundleIdentifier().value_or("")}};
  if (apnToken_) properties["appPushToken"] = *apnToken_;
  UpdateDeviceHandler::handler()->updateDeviceWithUuid(uuid, properties, [uuid, properties](bool success) {
    platform::Log::debug(kSessionLog,
                         stringWithFormat("updateDeviceWithUuid:%@ properties:%@ success:%@",
                                          {*uuid, platform::LogRedaction::redactJsonBody(properties.dump()),
                                           success ? "true" : "false"}));
  });
}

void DataManager::deviceRefresh() {
  const auto uuid = AppSettings::instance()->managedDeviceUuid();
  if (!nonEmptyText(uuid)) return;
  DeviceRefreshHandler::handler()->deviceRefreshWithUuid(uuid, [uuid](bool success) {
    platform::Log::debug(kSessionLog, stringWithFormat("deviceRefreshWithUuid:%@ success:%@", {*uuid, success ? "true" : "false"}));
  });
}

// --- Answers to the seams ----------------------------------------------------------------------

std::optional<bool> DataManager::serverSettingsUseCategories() const {
  return serverSettings_ ? std::optional<bool>(serverSettings_->useCategories()) : std::nullopt;
}

std::optional<bool> DataManager::versionHasExtendedPushSubscription() const {
  return userModel_ ? std::optional<bool>(userModel_->versionHasExtendedPushSubscription()) : std::nullopt;
}

std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> DataManager::allAppVersionsSorted() const {
  if (!applicationList_) return std::nullopt;
  const auto& sorted = applicationList_->apps().allAppsSorted();
  return std::vector<std::shared_ptr<CatalogueVersion>>(sorted.begin(), sorted.end());
}

std::vector<std::shared_ptr<CatalogueVersion>> DataManager::versionsOfApp(const std::string& appUuid) const {
  if (!applicationList_) return {};
  const auto& apps = applicationList_->apps().apps();
  const auto app = apps.find(appUuid);
  if (app == apps.end()) return {};
  const auto versions = app->second.versions();
  return {versions.begin(), versions.end()};
}

bool DataManager::reviewWorkflowActive() const { return reviewWorkflowModel_ && reviewWorkflowModel_->workflowActive(); }

bool DataManager::anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const {
  if (!applicationList_) return false;
  const auto passes = [&](const Versions& versions) {
    return std::any_of(versions.begin(), versions.end(), [&](const auto& version) { return version && test(versionFacts(*version)); });
  };
  if (passes(applicationList_->developmentApplications())) return true;
  for (const auto& [step, versions] : applicationList_->reviewApplications().entries()) {
    if (passes(versions)) return true;
  }
  return passes(applicationList_->releaseApplications());
}

void DataManager::resetDeviceAndReturnToLogin() {
  AppSettings::instance()->setResetContent(true);
  reloadControllerAnimated(true);
}

bool DataManager::isLoggedInManaged() const { return modern()->isLoggedInManaged(); }
bool DataManager::isShared() const { return modern()->isShared(); }
bool DataManager::needsSharedDeviceLogin() const { return modern()->needsSharedDeviceLogin(); }
bool DataManager::isEnrolled() const { return modern()->isEnrolled(); }
void DataManager::logoutModernSession() { modern()->logout(); }

void DataManager::initCurrentAuthorizationLoadedWithData(const platform::Data& data) {
  modern()->initCurrentAuthorizationLoadedWithData(data);
}

brenvoldkit::LoginObject DataManager::createLoginObject(const std::optional<std::string>& user,
                                                        const std::optional<std::string>& password,
                                                        const std::optional<std::string>& termsType,
                                                        std::optional<std::int64_t> termsVersion) const {
  return modern()->createLoginObjectForUser(user, password, termsType, termsVersion);
}

std::optional<std::string> DataManager::currentUserUuid() const {
  const auto& authorization = modern()->currentAuthorization();
  return authorization && authorization->user ? authorization->user->uuid : std::nullopt;
}

std::shared_ptr<const CatalogUserRights> DataManager::userRights() const {
  return userModel_ ? std::make_shared<UserModelRights>(userModel_) : nullptr;
}

bool DataManager::useCategories() const { return serverSettings_ && serverSettings_->useCategories(); }

bool DataManager::webLinkAddToHomeScreenAsDefault() const {
  return configuration_ && configuration_->webLinkAddToHomeScreenAsDefault();
}

namespace {

std::shared_ptr<AppVersionModel> sharedVersion(const AppVersionModel& version) {
  return std::const_pointer_cast<AppVersionModel>(version.shared_from_this());
}

}  // namespace

std::int64_t DataManager::detectInstallationStatus(const AppVersionModel& version) const {
  return modern()->detectInstallationStatusOfAppVersion(sharedVersion(version)).installationStatus;
}

std::optional<InstalledVersionDetection> DataManager::detectInstalledVersionForApp(const AppVersionModel& version) const {
  const auto found = modern()->detectInstalledVersionForApp(sharedVersion(version));
  InstalledVersionDetection out;
  out.isInstalled = found.isInstalled();
  out.source = static_cast<int>(found.source);
  out.installedVersion = found.installedVersion;
  out.installedVersionUuid = found.installedVersionUuid;
  return out;
}

bool DataManager::checkInstalledOrSubscribedVersionIsNewerThan(const AppVersionModel& version) const {
  return modern()->checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(version);
}

bool DataManager::isSubscribedToAppWithUuid(const std::optional<std::string>& appUuid) const {
  return appUuid && modern()->isSubscribedToAppWithUuid(*appUuid);
}

bool DataManager::isVersionOfThisApp(const AppVersionModel& version) const { return modern()->isVersionOfThisApp(&version); }

bool DataManager::isDeviceEnrolled() const { return AppSettings::instance()->isDeviceEnrolled(); }

std::optional<std::string> DataManager::managedDeviceUuid() const { return AppSettings::instance()->managedDeviceUuid(); }

std::optional<std::int64_t> DataManager::publicAppActionType(const std::string& identifier) const {
  const auto& infos = AppSettings::instance()->publicAppInfos();
  const auto it = infos.find(identifier);
  return it == infos.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

void DataManager::setActionType(std::int64_t actionType, const std::string& identifier) {
  AppSettings::instance()->setActionType(actionType, identifier);
}

bool DataManager::canOpenURL(const std::string& url) const { return platform::ui::Application::shared().canOpenURL(url); }

bool DataManager::openURL(const std::string& url) {
  auto& application = platform::ui::Application::shared();
  if (!application.canOpenURL(url)) return false;
  application.open(url);
  return true;
}

void DataManager::showNotificationWithMessage(const std::string& message) {
  // The in-application banner: one local notification that replaces any pending one.
  auto& center = platform::ui::UserNotificationCenter::current();
  center.removeAllPendingNotificationRequests();
  platform::ui::NotificationRequest request;
  request.identifier = "BrenvoldNotification";
  request.content.body = message;
  request.content.defaultSound = true;
  request.timeInterval = 0.1;
  center.add(std::move(request));
}

void DataManager::showErrorAlert(const std::string& title, const std::string& message) {
  std::make_shared<GrayscaleAlertView>(title, message, std::weak_ptr<platform::ui::AlertViewDelegate>{},
                                       localizedStringForKey("OK"))
      ->show();
}

}  // namespace brenvold
