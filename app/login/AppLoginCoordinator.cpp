// SPDX-License-Identifier: Apache-2.0
#include "app/login/AppLoginCoordinator.h"

#include "app/login/SingleSignOnRequest.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/LoginSession.h"
#include "app/session/NewerSession.h"
#include "app/support/MainQueue.h"
#include "kit/accounts/CurrentAuthorizationApi.h"
#include "kit/accounts/SettingApi.h"

namespace brenvold {

AppLoginCoordinator::AppLoginCoordinator(const std::shared_ptr<LoginSession>& session,
                                         std::shared_ptr<AppSettings> settings)
    : session_(session), settings_(std::move(settings)) {}

std::shared_ptr<LoginSession> AppLoginCoordinator::session() const {
  auto session = session_.lock();
  return session ? session : LoginSession::none();
}

std::shared_ptr<Configuration> AppLoginCoordinator::configuration() const { return session()->configuration(); }

std::shared_ptr<brenvoldkit::BrenvoldApi> AppLoginCoordinator::brenvoldApi() const { return session()->brenvoldApi(); }

bool AppLoginCoordinator::userHasLoggedOut() const { return session()->userHasLoggedOut(); }

void AppLoginCoordinator::setUserHasLoggedOut(bool loggedOut) { session()->setUserHasLoggedOut(loggedOut); }

bool AppLoginCoordinator::loginWithUser(const std::string& user, const std::string& password,
                                        const std::string& serverUrl, std::weak_ptr<LoginHandlerDelegate> delegate,
                                        const Text& termsType, std::optional<std::int64_t> termsVersion) {
  return session()->loginWithUser(user, password, serverUrl, delegate.lock(), termsType, termsVersion);
}

bool AppLoginCoordinator::loginManaged(std::weak_ptr<LoginHandlerDelegate> delegate) {
  return session()->loginManaged(delegate.lock());
}

bool AppLoginCoordinator::loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                                                std::weak_ptr<LoginHandlerDelegate> delegate) {
  session()->loginWithSingleSignOn(request, delegate.lock());
  return true;
}

void AppLoginCoordinator::singleSignOnLoginSucceeded(const std::string& server,
                                                     const std::vector<platform::HTTPCookie>& cookies) {
  session()->singleSignOnLoginSucceeded(server, cookies);
}

void AppLoginCoordinator::singleSignOnLoginCancelled() { session()->singleSignOnLoginCancelled(); }

LoginCoordinator::Text AppLoginCoordinator::loginErrorMessage() const { return session()->loginErrorMessage(); }

void AppLoginCoordinator::savePassword(const std::string& password, const std::string& user,
                                       const std::string& serverUrl) {
  session()->savePassword(password, user, serverUrl);
}

void AppLoginCoordinator::savePasswordOfSharedUser(const std::string& password, const std::string& user) {
  session()->savePasswordOfSharedUser(password, user);
}

void AppLoginCoordinator::clearPasswordOfLastSharedUserIfNotCurrent() {
  session()->clearPasswordOfLastSharedUserIfNotCurrent();
}

void AppLoginCoordinator::reloadControllerAnimated(bool animated) { session()->reloadControllerAnimated(animated); }

std::shared_ptr<NewerSession> AppLoginCoordinator::newerSession() const { return session()->newerSession(); }

bool AppLoginCoordinator::shouldShowDataCollectionScreen() const {
  return session()->newerSession()->shouldShowDataCollectionScreen();
}

bool AppLoginCoordinator::isShared() const { return session()->newerSession()->isShared(); }

bool AppLoginCoordinator::needsSharedDeviceLogin() const { return session()->newerSession()->needsSharedDeviceLogin(); }

void AppLoginCoordinator::loadDevice(std::function<void(bool loaded)> completion) {
  // Without a device uuid the newer session requests nothing and never answers.
  auto uuid = settings_->managedDeviceUuid();
  if (!uuid || uuid->empty()) return completion(false);
  session()->newerSession()->loadDeviceWithDeviceLoadedHandler(
      [completion](const std::shared_ptr<brenvoldkit::Device>& device) { completion(device != nullptr); });
}

void AppLoginCoordinator::reloadDeviceAndInstalledApps() {
  auto modern = session()->newerSession();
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
  auto modern = session()->newerSession();
  if (auto held = modern->currentAuthorization()) return completion(nameOf(held));
  brenvoldkit::CurrentAuthorizationApi::get(
      [modern, completion, nameOf](const std::shared_ptr<brenvoldkit::UserInfoWrapper>& loaded) {
        postToMain([modern, completion, nameOf, loaded] {
          modern->currentAuthorizationLoaded(
              loaded, [completion, nameOf](auto authorization) { completion(nameOf(authorization)); });
        });
      });
}

std::string AppLoginCoordinator::mainBundleVersion() const { return session()->newerSession()->mainBundleVersion(); }

void AppLoginCoordinator::getCustomLoginSettings(
    const std::string& server, const Text& user,
    std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) {
  loadCustomLoginSettings(server, user,
                          [completion](std::optional<brenvoldkit::CustomLoginSettings> settings, const Text&) {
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

void AppLoginCoordinator::saveSingleSignOnCredentials() { session()->saveSingleSignOnCredentials(); }

void AppLoginCoordinator::reloadFileShares() { session()->reloadFileShares(); }

// MARK: AppLoginSettings

AppLoginSettings::AppLoginSettings(std::shared_ptr<AppSettings> settings) : settings_(std::move(settings)) {}

LoginSettings::Text AppLoginSettings::currentUrl() const { return settings_->currentUrl(); }
void AppLoginSettings::setCurrentUrl(const Text& url) { settings_->setCurrentUrl(url); }
LoginSettings::Text AppLoginSettings::currentUser() const { return settings_->currentUser(); }
void AppLoginSettings::setCurrentUser(const Text& user) { settings_->setCurrentUser(user); }
bool AppLoginSettings::savePassword() const { return settings_->savePassword(); }
void AppLoginSettings::setSavePassword(bool save) { settings_->setSavePassword(save); }
LoginSettings::Text AppLoginSettings::managedDeviceKey() const { return settings_->managedDeviceKey(); }
LoginSettings::Text AppLoginSettings::managedServerUrl() const { return settings_->managedServerUrl(); }

LoginServices makeLoginServices(const std::shared_ptr<LoginSession>& session, std::shared_ptr<AppSettings> settings) {
  LoginServices services;
  services.settings = std::make_shared<AppLoginSettings>(settings);
  services.session = std::make_shared<AppLoginCoordinator>(session, std::move(settings));
  return services;
}

}  // namespace brenvold
