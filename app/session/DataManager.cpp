// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManager.h"

#include "app/components/GrayscaleAlertView.h"
#include "app/components/ShellConfiguration.h"
#include "app/components/VisibleViewController.h"
#include "app/config/Configuration.h"
#include "app/olderclient/DeviceRefreshHandler.h"
#include "app/olderclient/ServerSettingsModel.h"
#include "app/olderclient/UpdateDeviceHandler.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/FileShares.h"
#include "app/session/ModernDataManager.h"
#include "app/session/SessionNotifications.h"
#include "app/session/SessionPorts.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {
namespace {

constexpr std::string_view kSessionLog = "session";

}  // namespace

// --- Creation ----------------------------------------------------------------------------------

Installed<std::shared_ptr<DataManager>>& dataManagerSlot() {
  static auto* slot = new Installed<std::shared_ptr<DataManager>>();
  return *slot;
}

std::shared_ptr<DataManager> DataManager::instance() {
  bool made = false;
  auto manager = dataManagerSlot().getOrMake([&made] {
    made = true;
    return std::make_shared<DataManager>();
  });
  if (made) manager->install();
  return manager;
}

std::shared_ptr<DataManager> DataManager::setInstanceForTesting(std::shared_ptr<DataManager> manager) {
  return dataManagerSlot().exchange(std::move(manager));
}

DataManager::DataManager() : DataManager(AppSettings::instance(), ModernDataManager::instance()) {}

DataManager::DataManager(std::shared_ptr<AppSettings> settings, std::shared_ptr<ModernDataManager> newer)
    : settings_(std::move(settings)),
      newer_(std::move(newer)),
      models_(std::make_shared<SessionModels>(
          [this](const std::shared_ptr<ApplicationListModel>& list) { applicationListLoaded(list); }, generation_)),
      chain_(std::make_shared<LoginChain>(*this, models_, newer_, settings_)),
      push_(std::make_shared<PushRouter>(chain_, models_, newer_, settings_)),
      answers_(std::make_shared<SessionAnswers>(*this, chain_, models_, push_, newer_, settings_,
                                                [this] { installedAppsConfirmed(); })),
      installer_(std::make_shared<NativeInstaller>(*answers_, newer_)) {
  reinit();
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      constBrenvoldLogoutNotification, nullptr, [this](const platform::Notification& note) { onLogout(note); });
}

DataManager::~DataManager() {
  releaseAllHandler(true);
  // A running manifest request holds the installer: it must not report to a coordinator that is gone.
  installer_->clear();
}

void DataManager::install() {
  platform::RunLoop::assertMainThread();
  std::weak_ptr<DataManager> weak = weak_from_this();
  // The answers keep the coordinator alive while installed, as the coordinator itself would.
  setSharedDataManagerSupplier([weak]() -> std::shared_ptr<DataManagerProtocol> {
    auto self = weak.lock();
    return self ? std::shared_ptr<DataManagerProtocol>(self, self->answers_.get()) : nullptr;
  });
  setShellConfigurationSupplier([weak]() -> std::shared_ptr<Configuration> {
    auto self = weak.lock();
    return self ? self->configuration() : nullptr;
  });
  setOlderClientSession(std::shared_ptr<OlderClientSession>(shared_from_this(), answers_.get()));
  installSessionPorts(shared_from_this());
  newer_->setSessionGeneration(generation_);
  newer_->setFileShareClearing([] { FileShares::installed().clearFileSharesOnLogout(); });
}

void DataManager::uninstall() {
  platform::RunLoop::assertMainThread();
  if (sharedDataManager().get() == static_cast<DataManagerProtocol*>(answers_.get())) {
    setSharedDataManagerSupplier(nullptr);
    setShellConfigurationSupplier(nullptr);
  }
  if (&olderClientSession() == static_cast<OlderClientSession*>(answers_.get())) setOlderClientSession(nullptr);
  uninstallSessionPorts(*this);
}

void DataManager::reinit() {
  platform::RunLoop::assertMainThread();
  chain_->setUserHasLoggedOut(false);
  brenvoldApi_ = std::make_shared<brenvoldkit::BrenvoldApi>();
  configuration_ = std::make_shared<Configuration>();
  installer_->clear();
  applicationActionHandler_.reset();
  errorCodes_ = {{"2003", localizedStringForKey("AlreadyExistsDesc")},
                 {"2004", localizedStringForKey("AlreadyRequestedDesc")},
                 {"2007", localizedStringForKey("ApplicationRejectedDesc")}};
  newer_->initPushDeviceWithApnToken(push_->apnToken().value_or(""));
}

// --- Derived properties ------------------------------------------------------------------------

std::shared_ptr<ApplicationActionHandler> DataManager::applicationActionHandler() const {
  if (!applicationActionHandler_) {
    if (const auto make = applicationActionHandlerMakerSlot().get()) applicationActionHandler_ = make();
  }
  return applicationActionHandler_;
}

// --- Helpers -----------------------------------------------------------------------------------

void DataManager::reloadControllerAnimated(bool animated) {
  platform::RunLoop::assertMainThread();
  if (auto* delegate = appDelegate()) delegate->reloadControllerAnimated(animated);
}

void DataManager::releaseAllHandler(bool includeLoginHandler) {
  platform::RunLoop::assertMainThread();
  chain_->releaseHandlers(includeLoginHandler);
  models_->releaseLoaders();
  push_->releaseHandler();
}

// --- The app list ------------------------------------------------------------------------------

void DataManager::applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list) {
  platform::RunLoop::assertMainThread();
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
  if (!(user && user->versionHasExtendedPushSubscription()) && held) push_->registerInstalledApps(*held, badge);
  platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
  chain_->applicationListAnswered(list);
}

void DataManager::showLoadingAppsFailedAlert(bool hadList) {
  const char* reason = !hadList               ? "Please try again"
                       : newer_->isEnrolled() ? "Connection failed"
                                              : "Session has expired";
  auto alert = std::make_shared<GrayscaleAlertView>(
      localizedStringForKey("Loading Apps has failed"), stringWithFormat("%@.", {localizedStringForKey(reason)}),
      std::dynamic_pointer_cast<platform::ui::AlertViewDelegate>(chain_->loginDelegate()), localizedStringForKey("OK"));
  alert->show();
}

void DataManager::refreshApplicationList() {
  platform::RunLoop::assertMainThread();
  postToMainAfter(platform::Seconds(0.1), weak_from_this(), [](DataManager& self) {
    if (const auto& list = self.models_->applicationList()) {
      list->validateActionTypes();
      platform::ui::Application::shared().setApplicationIconBadgeNumber(
          static_cast<int>(list->applicationIconBadgeNumber()));
      platform::NotificationCenter::defaultCenter().post(kApplicationListLoadedNotification);
    }
    const auto& user = self.models_->userModel();
    if (user && user->couldReadApplications() && self.models_->applicationListShouldBeReloaded()) {
      self.models_->reloadAppsAndInstalledApps();
    }
  });
}

std::optional<std::string> DataManager::localizedErrorMessageForCode(const std::string& code) const {
  platform::RunLoop::assertMainThread();
  const auto it = errorCodes_.find(code);
  return it == errorCodes_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// --- Requests and session ----------------------------------------------------------------------

void DataManager::logout() {
  platform::RunLoop::assertMainThread();
  generation_->end();
  chain_->logout();
  // Whatever kind of session it was, nothing of its user stays with the newer session either.
  newer_->setCurrentAuthorization(nullptr);
  newer_->resetTeacherCourses();
  newer_->initPushDeviceWithApnToken(push_->apnToken().value_or(""));
  settings_->clearPublicAppInfosDictionary();
  releaseAllHandler(false);
  installer_->clear();
  models_->clear();
  newer_->setSharedLoginCountdownDue(false);
  chain_->setUserHasLoggedOut(true);
  // A login whose chain this logout ended gets its one answer, once the session is gone.
  chain_->failWaitingLogin();
}

void DataManager::onLogout(const platform::Notification& notification) {
  platform::RunLoop::assertMainThread();
  (void)notification;
  logout();
  chain_->clearPasswordOfLastSharedUser();
  if (newer_->isShared()) settings_->setCurrentUser(std::nullopt);
  auto visible = visibleViewControllerForWindow(platform::ui::Application::shared().keyWindow());
  if (!std::dynamic_pointer_cast<LoginScreen>(visible)) reloadControllerAnimated(false);
}

// --- Activation and device ---------------------------------------------------------------------

void DataManager::applicationDidBecomeActive() {
  platform::RunLoop::assertMainThread();
  checkSharedDeviceLoginNeeded();
  const bool loggedIn = chain_->isLoggedIn();
  const auto& user = models_->userModel();
  if (loggedIn && user && user->couldReadApplications()) installer_->finishInstallingOnActivation();
  if (loggedIn) {
    updateDevice();
    models_->resetComplianceViolations();
    FileShares::installed().reloadShares();
  }
}

void DataManager::applicationWillEnterForeground() {
  platform::RunLoop::assertMainThread();
  if (chain_->isLoggedIn()) refreshApplicationList();
}

void DataManager::checkSharedDeviceLoginNeeded() {
  platform::RunLoop::assertMainThread();
  auto newer = newer_;
  if (!newer->isEnrolled()) return;
  newer->loadDeviceWithDeviceLoadedHandler([newer](const std::shared_ptr<brenvoldkit::Device>& device) {
    // No record (a failure, or an answer of a session that has ended): nothing to judge by.
    if (!device) return;
    postToMain([newer] {
      if (newer->needsSharedDeviceLogin())
        platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification);
    });
  });
}

void DataManager::updateDevice() {
  platform::RunLoop::assertMainThread();
  const auto uuid = settings_->managedDeviceUuid();
  if (!nonEmptyText(uuid)) return;
  const auto& token = push_->apnToken();
  // Pushes are enabled when the device can be reached and the user allows notifications.
  const bool allowed = platform::ui::UserNotificationCenter::current().authorizationStatus() ==
                       platform::ui::UserNotificationCenter::AuthorizationStatus::authorized;
  nlohmann::json properties = {{"pushEnabled", token.has_value() && allowed},
                               {"boundApp", platform::Bundle::main().bundleIdentifier().value_or("")}};
  if (token) properties["appPushToken"] = *token;
  UpdateDeviceHandler::handler()->updateDeviceWithUuid(uuid, properties, [uuid, properties](bool success) {
    platform::Log::debug(kSessionLog, [&] {
      return stringWithFormat(
          "updateDeviceWithUuid:%@ properties:%@ success:%@",
          {*uuid, platform::LogRedaction::redactJsonBody(properties.dump()), success ? "true" : "false"});
    });
  });
}

void DataManager::deviceRefresh() {
  platform::RunLoop::assertMainThread();
  const auto uuid = settings_->managedDeviceUuid();
  if (!nonEmptyText(uuid)) return;
  DeviceRefreshHandler::handler()->deviceRefreshWithUuid(uuid, [uuid](bool success) {
    platform::Log::debug(kSessionLog, [&] {
      return stringWithFormat("deviceRefreshWithUuid:%@ success:%@", {*uuid, success ? "true" : "false"});
    });
  });
}

// --- Installs the device confirms ---------------------------------------------------------------

void DataManager::installedAppsConfirmed() {
  platform::RunLoop::assertMainThread();
  installer_->finishInstalls(
      [&](const AppVersionModel& version) { return newer_->deviceHasInstalledVersion(version); });
}

}  // namespace brenvold
