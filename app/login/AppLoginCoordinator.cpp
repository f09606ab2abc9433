// SPDX-License-Identifier: Apache-2.0
#include "app/login/AppLoginCoordinator.h"

#include "app/login/SingleSignOnRequest.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/FileShares.h"
#include "app/session/LoginSession.h"
#include "app/session/ModernDataManager.h"
#include "app/support/MainQueue.h"
#include "kit/accounts/CurrentAuthorizationApi.h"
#include "kit/accounts/SettingApi.h"

namespace brenvold {

std::shared_ptr<Configuration> AppLoginCoordinator::configuration() const {
  return LoginSession::shared()->configuration();
}

bool AppLoginCoordinator::userHasLoggedOut() const { return LoginSession::shared()->userHasLoggedOut(); }

bool AppLoginCoordinator::loginWithUser(const std::string& user, const std::string& password,
                                        const std::string& serverUrl, std::weak_ptr<LoginHandlerDelegate> delegate,
                                        const Text& termsType, std::optional<std::int64_t> termsVersion) {
  return LoginSession::shared()->loginWithUser(user, password, serverUrl, delegate.lock(), termsType, termsVersion);
}

bool AppLoginCoordinator::loginManaged(std::weak_ptr<LoginHandlerDelegate> delegate) {
  return LoginSession::shared()->loginManaged(delegate.lock());
}

bool AppLoginCoordinator::loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                                                std::weak_ptr<LoginHandlerDelegate> delegate) {
  LoginSession::shared()->loginWithSingleSignOn(request, delegate.lock());
  return true;
}

LoginCoordinator::Text AppLoginCoordinator::loginErrorMessage() const {
  return LoginSession::shared()->loginErrorMessage();
}

void AppLoginCoordinator::savePassword(const std::string& password, const std::string& user,
                                       const std::string& serverUrl) {
  LoginSession::shared()->savePassword(password, user, serverUrl);
}

void AppLoginCoordinator::savePasswordOfSharedUser(const std::string& password, const std::string& user) {
  LoginSession::shared()->savePasswordOfSharedUser(password, user);
}

void AppLoginCoordinator::clearPasswordOfLastSharedUserIfNotCurrent() {
  LoginSession::shared()->clearPasswordOfLastSharedUserIfNotCurrent();
}

bool AppLoginCoordinator::shouldShowDataCollectionScreen() const {
  return LoginSession::shared()->newerSession()->shouldShowDataCollectionScreen();
}

bool AppLoginCoordinator::isShared() const { return LoginSession::shared()->newerSession()->isShared(); }

bool AppLoginCoordinator::needsSharedDeviceLogin() const {
  return LoginSession::shared()->newerSession()->needsSharedDeviceLogin();
}

void AppLoginCoordinator::loadDevice(std::function<void(bool loaded)> completion) {
  // Without a device uuid the newer session requests nothing and never answers.
  auto uuid = AppSettings::instance()->managedDeviceUuid();
  if (!uuid || uuid->empty()) return completion(false);
  LoginSession::shared()->newerSession()->loadDeviceWithDeviceLoadedHandler(
      [completion](std::shared_ptr<brenvoldkit::Device> device) { completion(device != nullptr); });
}

void AppLoginCoordinator::reloadDeviceAndInstalledApps() {
  auto modern = LoginSession::shared()->newerSession();
  modern->loadDeviceWithDeviceLoadedHandler(
      [weak = std::weak_ptr(modern)](std::shared_ptr<brenvoldkit::Device> device) {
        if (auto modern = weak.lock()) modern->installedAppsRefreshed(std::move(device));
      });
}

void AppLoginCoordinator::currentOrganizationName(std::function<void(Text)> completion) {
  auto nameOf = [](const std::shared_ptr<brenvoldkit::UserInfoWrapper>& authorization) -> Text {
    if (!authorization || !authorization->organization) return std::nullopt;
    return authorization->organization->name;
  };
  auto modern = LoginSession::shared()->newerSession();
  if (auto held = modern->currentAuthorization()) return completion(nameOf(held));
  brenvoldkit::CurrentAuthorizationApi::get(
      [modern, completion, nameOf](std::shared_ptr<brenvoldkit::UserInfoWrapper> loaded) {
        postToMain([modern, completion, nameOf, loaded] {
          modern->currentAuthorizationLoaded(
              loaded, [completion, nameOf](auto authorization) { completion(nameOf(authorization)); });
        });
      });
}

std::string AppLoginCoordinator::mainBundleVersion() const {
  return LoginSession::shared()->newerSession()->mainBundleVersion();
}

void AppLoginCoordinator::getCustomLoginSettings(
    const std::string& server, const Text& user,
    std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) {
  loadCustomLoginSettings(server, user, [completion](std::optional<brenvoldkit::CustomLoginSettings> settings, Text) {
    completion(std::move(settings));
  });
}

void AppLoginCoordinator::lookUpServer(
    const std::string& server, std::function<void(std::optional<brenvoldkit::CustomLoginSettings>, Text)> completion) {
  loadCustomLoginSettings(server, std::nullopt, std::move(completion));
}

void AppLoginCoordinator::loadCustomLoginSettings(
    const std::string& server, const Text& user,
    std::function<void(std::optional<brenvoldkit::CustomLoginSettings>, Text)> completion) {
  // A kit request on the application's session: the device headers go along only when the typed
  // server is the device's own (they are bound to its origin).
  brenvoldkit::SettingApi::getCustomLoginSettings(
      server, user, [completion = std::move(completion)](brenvoldkit::Result<brenvoldkit::CustomLoginSettings> result) {
        std::optional<brenvoldkit::CustomLoginSettings> settings;
        // Any answer of the server counts as reached.
        Text unreachable;
        if (result.ok()) {
          settings = std::move(result).value();
        } else if (const auto& failure = result.error();
                   failure.kind() == brenvoldkit::ApiError::Kind::invalidEndpoint) {
          unreachable = std::string("not a valid address");
        } else if (failure.kind() == brenvoldkit::ApiError::Kind::connectionError) {
          unreachable = failure.error() ? failure.error()->localizedDescription() : std::string("no answer");
        }
        postToMain([completion, settings = std::move(settings), unreachable = std::move(unreachable)] {
          completion(settings, unreachable);
        });
      });
}

LoginCoordinator::Text AppLoginCoordinator::storedPassword(const std::string& user,
                                                           const std::string& serverUrl) const {
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(user, serverUrl);
}

void AppLoginCoordinator::deleteStoredPassword(const std::string& user, const std::string& serverUrl) {
  BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(user, serverUrl);
}

void AppLoginCoordinator::saveSingleSignOnCredentials() { FileShares::installed().saveSingleSignOnCredentials(); }

void AppLoginCoordinator::reloadFileShares() { FileShares::installed().reloadShares(); }

// MARK: AppLoginSettings

LoginSettings::Text AppLoginSettings::currentUrl() const { return AppSettings::instance()->currentUrl(); }
void AppLoginSettings::setCurrentUrl(const Text& url) { AppSettings::instance()->setCurrentUrl(url); }
LoginSettings::Text AppLoginSettings::currentUser() const { return AppSettings::instance()->currentUser(); }
void AppLoginSettings::setCurrentUser(const Text& user) { AppSettings::instance()->setCurrentUser(user); }
bool AppLoginSettings::savePassword() const { return AppSettings::instance()->savePassword(); }
void AppLoginSettings::setSavePassword(bool save) { AppSettings::instance()->setSavePassword(save); }
LoginSettings::Text AppLoginSettings::managedDeviceKey() const { return AppSettings::instance()->managedDeviceKey(); }
LoginSettings::Text AppLoginSettings::managedServerUrl() const { return AppSettings::instance()->managedServerUrl(); }

}  // namespace brenvold
