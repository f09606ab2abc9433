// SPDX-License-Identifier: Apache-2.0
#include "app/session/UserSession.h"

#include "app/components/GrayscaleAlertView.h"
#include "app/config/Configuration.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/ImageLoader.h"
#include "app/olderclient/RegisterPushDeviceWithInstalledAppsHandler.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/olderclient/UpdateDeviceHandler.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/FileShares.h"
#include "app/session/NativeInstaller.h"
#include "app/session/NullFileShares.h"
#include "app/session/SessionModels.h"
#include "app/session/SessionNotifications.h"
#include "app/session/UserCatalogSession.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {
namespace {

constexpr std::string_view kSessionLog = "session";

}  // namespace

// --- Creation and end --------------------------------------------------------------------------

std::shared_ptr<UserSession> UserSession::make(Environment environment) {
  std::shared_ptr<UserSession> user(new UserSession(std::move(environment)));
  user->makeParts();
  return user;
}

UserSession::UserSession(Environment environment) : environment_(std::move(environment)) {}

UserSession::~UserSession() {
  // Not ended (a session that never began, or a test's): nothing of it runs on.
  lifetime_->end();
  if (newer_) newer_->end();
  if (chain_) chain_->releaseHandlers(true);
  // A running manifest request holds the installer: it must not report to a session that is gone.
  if (installer_) installer_->clear();
}

void UserSession::makeParts() {
  newer_ = std::make_shared<ModernDataManager>(environment_.settings, token(), environment_.newerRun);
  newer_->setCoordinator(std::static_pointer_cast<DataManagerProtocol>(shared_from_this()));
  catalog_ = makeUserCatalogSession(*this);
  std::weak_ptr<UserSession> weak = weak_from_this();
  models_ = std::make_shared<SessionModels>(
      [weak](const std::shared_ptr<ApplicationListModel>& list, const platform::ErrorPtr& error) {
        if (auto self = weak.lock()) self->applicationListLoaded(list, error);
      },
      token(), std::static_pointer_cast<OlderClientSession>(shared_from_this()), catalogSession());
  chain_ = std::make_shared<LoginChain>(*this, models_, newer_, environment_.settings);
  installer_ = std::make_shared<NativeInstaller>(*this, newer_);
  const auto& area = environment_.areaParts;
  if (area.makeFileShares) fileShares_ = area.makeFileShares(*this);
  if (area.makeActionHandler) applicationActionHandler_ = area.makeActionHandler(*this);
  newer_->setFileShareClearing([weak] {
    if (auto self = weak.lock()) self->fileShares().clearFileSharesOnLogout();
  });
  newer_->initPushDeviceWithApnToken(apnToken().value_or(""));
  for (const auto& make : area.makeParts) {
    if (auto part = make(*this)) parts_.push_back(std::move(part));
  }
}

bool UserSession::hasBegun() const { return chain_->loginHandler() != nullptr; }

void UserSession::end() {
  platform::RunLoop::assertMainThread();
  if (lifetime_->ended()) return;
  // The server session ends as the logout ends it, while the user's session still answers for it:
  // the older client's, and with it the newer session's (the logout request, which goes out on a
  // URL session of its own, and the file shares' clean-up).
  chain_->logout();
  // From here every token of the user is stale, and what runs for the user stops:
  // - the older client's connections made for the user (the login chain's loaders, the models'
  //   loaders, the push registration, device updates), the user's timers and the file shares'
  //   checks (queued or under way), registered with the lifetime, are cancelled;
  lifetime_->end();
  // - the kit requests: the user's URL session is invalidated and its tasks cancelled;
  newer_->end();
  // - the picture downloads, and the pictures in memory with them;
  if (environment_.pictures) environment_.pictures->userLeft();
  // - the install manifest request and the install queues;
  installer_->clear();
  // - the parts the areas above added (the teacher console, the camera's prompts).
  for (const auto& part : parts_) part->userLeft();
  releaseAllHandler(true);
  // What is still held of the user goes too: a screen of the user's that lives on shows nothing of it.
  listHeldAtEnd_ = models_->applicationList() != nullptr;
  models_->clear();
  newer_->setCurrentAuthorization(nullptr);
  newer_->resetTeacherCourses();
  // A login whose chain this ended gets its one answer, now that the user has left.
  chain_->failWaitingLogin();
}

void UserSession::leave() {
  if (environment_.leave) return environment_.leave(*this);
  end();
}

FileShares& UserSession::fileShares() const {
  static NullFileShares none;
  return fileShares_ ? *fileShares_ : none;
}

std::shared_ptr<CatalogSession> UserSession::catalogSession() {
  return std::shared_ptr<CatalogSession>(shared_from_this(), catalog_.get());
}

std::optional<std::string> UserSession::localizedErrorMessageForCode(const std::string& code) const {
  platform::RunLoop::assertMainThread();
  const auto& codes = environment_.errorCodes;
  const auto it = codes.find(code);
  return it == codes.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void UserSession::releaseAllHandler(bool includeLoginHandler) {
  platform::RunLoop::assertMainThread();
  chain_->releaseHandlers(includeLoginHandler);
  models_->releaseLoaders();
  cancelAndDrop(registerPushDeviceHandler_);
}

void UserSession::reloadFileShares() { fileShares().reloadShares(); }

// --- The app list ------------------------------------------------------------------------------

void UserSession::applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list,
                                        const platform::ErrorPtr& error) {
  platform::RunLoop::assertMainThread();
  // The answer that ended the user (a list refused by the server) reports after the end: its
  // failure is still told, as the user leaves, and nothing else is done for the user.
  if (!token().current()) {
    if (!list) showLoadingAppsFailedAlert(listHeldAtEnd_);
    return;
  }
  if (!list) {
    showLoadingAppsFailedAlert(models_->applicationList() != nullptr);
  } else {
    models_->setApplicationList(list);
  }
  const auto& held = models_->applicationList();
  newer_->subscribeToThisApp();
  if (held) held->validateActionTypes();
  if (held && newer_->isEnrolled()) newer_->refreshInstalledApps();
  auto& application = platform::ui::Application::shared();
  application.setApplicationIconBadgeNumber(0);
  const int badge = held ? static_cast<int>(held->applicationIconBadgeNumber()) : 0;
  application.setApplicationIconBadgeNumber(badge);
  const auto& user = models_->userModel();
  if (!(user && user->versionHasExtendedPushSubscription()) && held) registerInstalledApps(*held, badge);
  platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
  chain_->applicationListAnswered(list, error);
}

void UserSession::showLoadingAppsFailedAlert(bool hadList) {
  const char* reason = !hadList               ? "Please try again"
                       : newer_->isEnrolled() ? "Connection failed"
                                              : "Session has expired";
  // The alert's texts are the application's own; the cause is in the login's error text.
  const std::string message = stringWithFormat("%@.", {localizedStringForKey(reason)});
  auto alert = std::make_shared<GrayscaleAlertView>(
      localizedStringForKey("Loading Apps has failed"), message,
      std::dynamic_pointer_cast<platform::ui::AlertViewDelegate>(chain_->loginDelegate()), localizedStringForKey("OK"));
  alert->show();
}

void UserSession::refreshApplicationList() {
  platform::RunLoop::assertMainThread();
  postToMainAfter(platform::Seconds(0.1), token(), [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    if (const auto& list = self->models_->applicationList()) {
      list->validateActionTypes();
      platform::ui::Application::shared().setApplicationIconBadgeNumber(
          static_cast<int>(list->applicationIconBadgeNumber()));
      platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
    }
    const auto& user = self->models_->userModel();
    if (user && user->couldReadApplications() && self->models_->applicationListShouldBeReloaded()) {
      self->models_->reloadAppsAndInstalledApps();
    }
  });
}

// --- Activation and device ---------------------------------------------------------------------

void UserSession::applicationDidBecomeActive() {
  platform::RunLoop::assertMainThread();
  const bool loggedIn = chain_->isLoggedIn();
  const auto& user = models_->userModel();
  if (loggedIn && user && user->couldReadApplications()) installer_->finishInstallingOnActivation();
  if (loggedIn) {
    updateDevice();
    models_->resetComplianceViolations();
    fileShares().reloadShares();
  }
}

void UserSession::updateDevice() {
  platform::RunLoop::assertMainThread();
  const auto uuid = environment_.settings->managedDeviceUuid();
  if (!nonEmptyText(uuid)) return;
  const auto token = apnToken();
  // Pushes are enabled when the device can be reached and the user allows notifications.
  const bool allowed = platform::ui::UserNotificationCenter::current().authorizationStatus() ==
                       platform::ui::UserNotificationCenter::AuthorizationStatus::authorized;
  nlohmann::json properties = {{"pushEnabled", token.has_value() && allowed},
                               {"boundApp", platform::Bundle::main().bundleIdentifier().value_or("")}};
  if (token) properties["appPushToken"] = *token;
  URLConnectionHandler::handler<UpdateDeviceHandler>(shared_from_this())
      ->updateDeviceWithUuid(uuid, properties, [uuid, properties](bool success) {
        platform::Log::debug(kSessionLog, [&] {
          return stringWithFormat(
              "updateDeviceWithUuid:%@ properties:%@ success:%@",
              {*uuid, platform::LogRedaction::redactJsonBody(properties.dump()), success ? "true" : "false"});
        });
      });
}

void UserSession::deviceRefresh() {
  platform::RunLoop::assertMainThread();
  const auto uuid = environment_.settings->managedDeviceUuid();
  if (!nonEmptyText(uuid)) return;
  URLConnectionHandler::handler<DeviceRefreshHandler>(shared_from_this())
      ->deviceRefreshWithUuid(uuid, [uuid](bool success) {
        platform::Log::debug(kSessionLog, [&] {
          return stringWithFormat("deviceRefreshWithUuid:%@ success:%@", {*uuid, success ? "true" : "false"});
        });
      });
}

void UserSession::installedAppsConfirmed() {
  platform::RunLoop::assertMainThread();
  installer_->finishInstalls(
      [&](const AppVersionModel& version) { return newer_->deviceHasInstalledVersion(version); });
}

void UserSession::registerInstalledApps(const ApplicationListModel& list, int badge) {
  platform::RunLoop::assertMainThread();
  if (!apnToken()) return;
  if (!registerPushDeviceHandler_) {
    registerPushDeviceHandler_ = std::make_shared<RegisterPushDeviceWithInstalledAppsHandler>(shared_from_this());
  }
  std::vector<RegisterPushDeviceWithInstalledAppsHandler::AppVersion> installed;
  for (const auto& version : list.legacyInstalledApplications()) {
    installed.push_back({version->appUuid(), version->uuid(), version->version(), version->offers(ActionType::open)});
  }
  registerPushDeviceHandler_->sendInstalledApps(installed, badge);
}

// --- Both sessions' questions ------------------------------------------------------------------

double UserSession::connectionTimeout() const {
  const auto& configuration = environment_.configuration;
  return configuration ? configuration->connectionTimeout() : kDefaultConnectionTimeout;
}

std::optional<std::string> UserSession::serverUrl() const { return chain_->serverUrl(); }

void UserSession::prepareUrlRequest(platform::URLRequest& request) const {
  // The device headers go only to the enrolment and session servers (same origin, path prefix).
  newer_->addDeviceHeaders(request);
  URLRequestUserAgent::setDefaultUserAgent(request);
}

// --- The newer session's questions -------------------------------------------------------------

std::optional<bool> UserSession::serverSettingsUseCategories() const {
  platform::RunLoop::assertMainThread();
  const auto& settings = models_->serverSettings();
  return settings ? std::optional<bool>(settings->useCategories()) : std::nullopt;
}

std::optional<bool> UserSession::versionHasExtendedPushSubscription() const {
  platform::RunLoop::assertMainThread();
  const auto& user = models_->userModel();
  return user ? std::optional<bool>(user->versionHasExtendedPushSubscription()) : std::nullopt;
}

bool UserSession::hasApplicationList() const { return models_->applicationList() != nullptr; }

void UserSession::validateActionTypes() {
  platform::RunLoop::assertMainThread();
  if (const auto& list = models_->applicationList()) list->validateActionTypes();
}

std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> UserSession::allAppVersionsSorted() const {
  return models_->allAppVersionsSorted();
}

std::vector<std::shared_ptr<CatalogueVersion>> UserSession::versionsOfApp(const std::string& appUuid) const {
  return models_->versionsOfApp(appUuid);
}

// --- The older client's questions --------------------------------------------------------------

bool UserSession::checkResponse(const URLConnection& connection, bool logout) {
  if (!token().current()) return false;
  return chain_->checkResponse(connection, logout);
}

std::optional<std::string> UserSession::apnToken() const {
  return environment_.apnToken ? environment_.apnToken() : std::nullopt;
}

std::shared_ptr<ServerSettingsModel> UserSession::serverSettings() const { return models_->serverSettings(); }

bool UserSession::reviewWorkflowActive() const { return models_->reviewWorkflowActive(); }

bool UserSession::anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const {
  return models_->anyListedVersion(test);
}

void UserSession::resetDeviceAndReturnToLogin() {
  platform::RunLoop::assertMainThread();
  if (!token().current()) return;
  environment_.settings->setResetContent(true);
  if (environment_.reloadController) environment_.reloadController(true);
}

bool UserSession::isLoggedInManaged() const { return newer_->isLoggedInManaged(); }
bool UserSession::isShared() const { return newer_->isShared(); }
bool UserSession::needsSharedDeviceLogin() const { return newer_->needsSharedDeviceLogin(); }
bool UserSession::isEnrolled() const { return newer_->isEnrolled(); }
void UserSession::logoutModernSession() { newer_->logout(); }

void UserSession::initCurrentAuthorizationLoadedWithData(const platform::Data& data) {
  platform::RunLoop::assertMainThread();
  newer_->initCurrentAuthorizationLoadedWithData(data);
}

brenvoldkit::LoginObject UserSession::createLoginObject(const std::optional<std::string>& user,
                                                        const std::optional<std::string>& password,
                                                        const std::optional<std::string>& termsType,
                                                        std::optional<std::int64_t> termsVersion) const {
  platform::RunLoop::assertMainThread();
  return newer_->createLoginObjectForUser(user, password, termsType, termsVersion);
}

std::optional<std::string> UserSession::currentUserUuid() const {
  platform::RunLoop::assertMainThread();
  const auto& authorization = newer_->currentAuthorization();
  return authorization && authorization->user ? authorization->user->uuid : std::nullopt;
}

}  // namespace brenvold
