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
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"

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
  return ModernDataManager::instance()->shouldShowDataCollectionScreen();
}

bool AppLoginCoordinator::isShared() const { return ModernDataManager::instance()->isShared(); }

bool AppLoginCoordinator::needsSharedDeviceLogin() const { return ModernDataManager::instance()->needsSharedDeviceLogin(); }

void AppLoginCoordinator::loadDevice(std::function<void(bool loaded)> completion) {
  // Without a device uuid the newer session requests nothing and never answers.
  auto uuid = AppSettings::instance()->managedDeviceUuid();
  if (!uuid || uuid->empty()) return completion(false);
  ModernDataManager::instance()->loadDeviceWithDeviceLoadedHandler(
      [completion](std::shared_ptr<brenvoldkit::Device> device) { completion(device != nullptr); });
}

void AppLoginCoordinator::reloadDeviceAndInstalledApps() {
  auto modern = ModernDataManager::instance();
  modern->loadDeviceWithDeviceLoadedHandler([weak = std::weak_ptr(modern)](std::shared_ptr<brenvoldkit::Device> device) {
    if (auto modern = weak.lock()) modern->installedAppsRefreshed(std::move(device));
  });
}

void AppLoginCoordinator::currentOrganizationName(std::function<void(Text)> completion) {
  auto nameOf = [](const std::shared_ptr<brenvoldkit::UserInfoWrapper>& authorization) -> Text {
    if (!authorization || !authorization->organization) return std::nullopt;
    return authorization->organization->name;
  };
  auto modern = ModernDataManager::instance();
  if (auto held = modern->currentAuthorization()) return completion(nameOf(held));
  brenvoldkit::CurrentAuthorizationApi::get(
      [modern, completion, nameOf](std::shared_ptr<brenvoldkit::UserInfoWrapper> loaded) {
        postToMain([modern, completion, nameOf, loaded] {
          modern->currentAuthorizationLoaded(loaded, [completion, nameOf](auto authorization) {
            completion(nameOf(authorization));
          });
        });
      });
}

std::string AppLoginCoordinator::mainBundleVersion() const { return ModernDataManager::instance()->mainBundleVersion(); }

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
  auto components = brenvoldkit::BrenvoldApi::endpointUrl(brenvoldkit::SettingApi::kCustomLoginSettingsPath, server);
  if (components && user) components->setQueryItems(std::vector<platform::URLQueryItem>{{"userId", *user}});
  auto url = components ? components->url() : std::nullopt;
  if (!url) {
    postToMain([completion] { completion(std::nullopt, std::string("not a valid address")); });
    return;
  }
  // A typed server is not yet known to be the device's: the lookup goes without device headers.
  if (!plainSession_) plainSession_ = platform::URLSession::create({}, &platform::RunLoop::main());
  platform::URLRequest request(*url);
  request.setValue("application/json", "Accept");
  plainSession_
      ->dataTask(std::move(request),
                 [completion](std::optional<platform::Data> data, std::optional<platform::HTTPURLResponse> response,
                              std::optional<platform::NetworkError> error) {
                   std::optional<brenvoldkit::CustomLoginSettings> settings;
                   bool ok = !error && response && response->statusCode() >= 200 && response->statusCode() < 300;
                   if (ok && data) {
                     auto decoded = platform::decodeJsonText<brenvoldkit::CustomLoginSettings>(
                         std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
                     if (decoded) settings = std::move(decoded).value();
                   }
                   // Any answer of the server counts as reached.
                   Text unreachable;
                   if (!response) unreachable = error ? error->localizedDescription() : std::string("no answer");
                   completion(std::move(settings), std::move(unreachable));
                 })
      ->resume();
}

LoginCoordinator::Text AppLoginCoordinator::storedPassword(const std::string& user, const std::string& serverUrl) const {
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(user, serverUrl);
}

void AppLoginCoordinator::deleteStoredPassword(const std::string& user, const std::string& serverUrl) {
  BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(user, serverUrl);
}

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
