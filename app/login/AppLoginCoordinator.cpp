// SPDX-License-Identifier: Apache-2.0
#include "app/login/AppLoginCoordinator.h"

#include "app/login/SingleSignOnRequest.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/DataManager.h"
#include "app/session/FileShares.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/support/MainQueue.h"
#include "kit/accounts/CurrentAuthorizationApi.h"
#include "kit/accounts/SettingApi.h"

namespace brenvold {

// Passes the login steps' calls on to the session coordinator, the newer session, the settings
// store and the keychain. Calls that need the coordinator lock the weak reference just for their
// own duration. Starting a login goes through beginLogin(), while reports on a running login and
// password storage go to chain(). Questions about the device and the user go through
// newerSession(), which has a fallback object for the time after the coordinator has gone. The kit
// requests made directly here post their answers to the main queue before they touch the session
// or reach the caller.
AppLoginCoordinator::AppLoginCoordinator(const std::shared_ptr<DataManager>& coordinator,
                                         std::shared_ptr<AppSettings> settings)
    : coordinator_(coordinator), settings_(std::move(settings)) {}

std::shared_ptr<NewerSession> AppLoginCoordinator::newerSession() const {
  if (auto coordinator = coordinator_.lock()) return coordinator->modern();
  // The newer session of nobody: no settings store, no device, no user.
  static const auto nobody = std::make_shared<ModernDataManager>(nullptr, UserLifetime::make()->token());
  // One object serves the whole process. It is built by the first call that finds no coordinator,
  // and later calls get the same one, so state put into it would carry over between logins.
  return nobody;
}

// Null once the coordinator has gone, so callers test it; the login screens then fall back to
// default colours.
std::shared_ptr<Configuration> AppLoginCoordinator::configuration() const {
  auto coordinator = coordinator_.lock();
  return coordinator ? coordinator->configuration() : nullptr;
}

std::shared_ptr<brenvoldkit::BrenvoldApi> AppLoginCoordinator::brenvoldApi() const {
  auto coordinator = coordinator_.lock();
  return coordinator ? coordinator->brenvoldApi() : nullptr;
}

// False also stands for "no coordinator", so it does not prove that a user is signed in.
bool AppLoginCoordinator::userHasLoggedOut() const {
  auto coordinator = coordinator_.lock();
  return coordinator && coordinator->userHasLoggedOut();
}

void AppLoginCoordinator::setUserHasLoggedOut(bool loggedOut) {
  if (auto coordinator = coordinator_.lock()) coordinator->setUserHasLoggedOut(loggedOut);
}

bool AppLoginCoordinator::loginWithUser(const std::string& user, const std::string& password,
                                        const std::string& serverUrl, std::weak_ptr<LoginHandlerDelegate> delegate,
                                        const Text& termsType, std::optional<std::int64_t> termsVersion) {
  // The local shared pointer keeps the coordinator alive until the login call returns. Without a
  // coordinator, && stops before beginLogin(), so no login is started. The delegate is locked at
  // the call, and if its screen has gone already, the login gets a null delegate.
  auto coordinator = coordinator_.lock();
  return coordinator &&
         coordinator->beginLogin().loginWithUser(user, password, serverUrl, delegate.lock(), termsType, termsVersion);
}

bool AppLoginCoordinator::loginManaged(std::weak_ptr<LoginHandlerDelegate> delegate) {
  auto coordinator = coordinator_.lock();
  return coordinator && coordinator->beginLogin().loginManagedWithLoginDelegate(delegate.lock());
}

bool AppLoginCoordinator::loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                                                std::weak_ptr<LoginHandlerDelegate> delegate) {
  // The login waits for the web login's report.
  if (auto coordinator = coordinator_.lock()) {
    coordinator->beginLogin().loginWithSingleSignOnWithRequest(request, delegate.lock());
  }
  // This value says nothing of success: the outcome arrives later through
  // singleSignOnLoginSucceeded or singleSignOnLoginCancelled.
  return true;
}

// Reports to chain() and not to beginLogin(), because it continues the login that
// loginWithSingleSignOn began.
void AppLoginCoordinator::singleSignOnLoginSucceeded(const std::string& server,
                                                     const std::vector<platform::HTTPCookie>& cookies) {
  if (auto coordinator = coordinator_.lock()) coordinator->chain().singleSingOnLoginSuccededOnServer(server, cookies);
}

void AppLoginCoordinator::singleSignOnLoginCancelled() {
  // As a login that got no answer: the coordinator tells its login delegate once and drops it.
  if (auto coordinator = coordinator_.lock()) coordinator->chain().loginFailedWithResponse(nullptr);
}

// With the coordinator gone the answer is an empty text, not nullopt.
// InvitationAcceptanceViewController::showError treats the two alike and shows its own "unknown
// error" text.
LoginCoordinator::Text AppLoginCoordinator::loginErrorMessage() const {
  auto coordinator = coordinator_.lock();
  return coordinator ? coordinator->chain().loginErrorMessage() : std::string();
}

// False also when the coordinator has gone, in which case nothing was stored.
bool AppLoginCoordinator::savePassword(const std::string& password, const std::string& user,
                                       const std::string& serverUrl) {
  auto coordinator = coordinator_.lock();
  return coordinator && coordinator->chain().savePassword(password, user, serverUrl);
}

void AppLoginCoordinator::savePasswordOfSharedUser(const std::string& password, const std::string& user) {
  if (auto coordinator = coordinator_.lock()) coordinator->chain().savePasswordOfSharedUser(password, user);
}

void AppLoginCoordinator::clearPasswordOfLastSharedUserIfNotCurrent() {
  if (auto coordinator = coordinator_.lock()) coordinator->chain().clearPasswordOfLastSharedUserIfNotCurrent();
}

void AppLoginCoordinator::reloadControllerAnimated(bool animated) {
  if (auto coordinator = coordinator_.lock()) coordinator->reloadControllerAnimated(animated);
}

bool AppLoginCoordinator::shouldShowDataCollectionScreen() const {
  return newerSession()->shouldShowDataCollectionScreen();
}

bool AppLoginCoordinator::isShared() const { return newerSession()->isShared(); }

bool AppLoginCoordinator::needsSharedDeviceLogin() const { return newerSession()->needsSharedDeviceLogin(); }

void AppLoginCoordinator::loadDevice(std::function<void(bool loaded)> completion) {
  // Without a device uuid the newer session requests nothing and never answers.
  auto uuid = settings_->managedDeviceUuid();
  // This answer comes before loadDevice returns, so a caller must have its own state ready before
  // the call. An unset uuid and an empty one both take this way out.
  if (!uuid || uuid->empty()) return completion(false);
  newerSession()->loadDeviceWithDeviceLoadedHandler(
      [completion](const std::shared_ptr<brenvoldkit::Device>& device) { completion(device != nullptr); });
}

// The handler goes to the session itself, so it holds the session weakly: a strong capture could
// keep the session alive through its own handler. If the session has gone when the device arrives,
// the device is dropped.
void AppLoginCoordinator::reloadDeviceAndInstalledApps() {
  auto modern = newerSession();
  modern->loadDeviceWithDeviceLoadedHandler(
      [weak = std::weak_ptr(modern)](std::shared_ptr<brenvoldkit::Device> device) {
        if (auto modern = weak.lock()) modern->installedAppsRefreshed(std::move(device));
      });
}

// Answers at once, on the caller's thread, when the session already holds an authorization.
// Otherwise it requests one, hands it to the session on the main queue, and takes the name from
// what the session passes back. Nullopt means that there is no authorization, that it has no
// organization, or that the organization has no name.
void AppLoginCoordinator::currentOrganizationName(std::function<void(Text)> completion) {
  auto nameOf = [](const std::shared_ptr<brenvoldkit::UserInfoWrapper>& authorization) -> Text {
    if (!authorization || !authorization->organization) return std::nullopt;
    return authorization->organization->name;
  };
  auto modern = newerSession();
  if (auto held = modern->currentAuthorization()) return completion(nameOf(held));
  brenvoldkit::CurrentAuthorizationApi::get(
      [modern, completion, nameOf](const std::shared_ptr<brenvoldkit::UserInfoWrapper>& loaded) {
        // The session is captured strongly here, unlike in reloadDeviceAndInstalledApps, so it
        // still exists to take the authorization when the answer arrives, and the completion gets
        // its name.
        postToMain([modern, completion, nameOf, loaded] {
          modern->currentAuthorizationLoaded(
              loaded, [completion, nameOf](auto authorization) { completion(nameOf(authorization)); });
        });
      });
}

std::string AppLoginCoordinator::mainBundleVersion() const { return newerSession()->mainBundleVersion(); }

void AppLoginCoordinator::getCustomLoginSettings(
    const std::string& server, const Text& user,
    std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) {
  // A kit request on the application's session: the device headers go along only when the typed
  // server is the device's own (they are bound to its origin).
  brenvoldkit::SettingApi::getCustomLoginSettings(
      server, user, [completion = std::move(completion)](brenvoldkit::Result<brenvoldkit::CustomLoginSettings> result) {
        std::optional<brenvoldkit::CustomLoginSettings> settings;
        // A failed request leaves the optional empty. The caller learns that there are no custom
        // settings, but not why.
        if (result.ok()) settings = std::move(result).value();
        postToMain([completion, settings = std::move(settings)] { completion(settings); });
      });
}

// Reads the keychain directly and so works without a coordinator, unlike savePassword, which needs
// one.
LoginCoordinator::Text AppLoginCoordinator::storedPassword(const std::string& user,
                                                           const std::string& serverUrl) const {
  return BrenvoldKeychainManager::retrieveBrenvoldPasswordOfUser(user, serverUrl);
}

void AppLoginCoordinator::deleteStoredPassword(const std::string& user, const std::string& serverUrl) {
  BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(user, serverUrl);
}

void AppLoginCoordinator::saveSingleSignOnCredentials() {
  if (auto coordinator = coordinator_.lock()) coordinator->user()->fileShares().saveSingleSignOnCredentials();
}

void AppLoginCoordinator::reloadFileShares() {
  if (auto coordinator = coordinator_.lock()) coordinator->user()->fileShares().reloadShares();
}

// MARK: AppLoginSettings

AppLoginSettings::AppLoginSettings(std::shared_ptr<AppSettings> settings) : settings_(std::move(settings)) {}

// These accessors keep no copy: a value set here is what the next read of the shared store
// returns. The store is used without a null check, so the constructor must be given one.
LoginSettings::Text AppLoginSettings::currentUrl() const { return settings_->currentUrl(); }
void AppLoginSettings::setCurrentUrl(const Text& url) { settings_->setCurrentUrl(url); }
LoginSettings::Text AppLoginSettings::currentUser() const { return settings_->currentUser(); }
void AppLoginSettings::setCurrentUser(const Text& user) { settings_->setCurrentUser(user); }
bool AppLoginSettings::savePassword() const { return settings_->savePassword(); }
void AppLoginSettings::setSavePassword(bool save) { settings_->setSavePassword(save); }
LoginSettings::Text AppLoginSettings::managedDeviceKey() const { return settings_->managedDeviceKey(); }
LoginSettings::Text AppLoginSettings::managedServerUrl() const { return settings_->managedServerUrl(); }

LoginServices makeLoginServices(const std::shared_ptr<DataManager>& coordinator,
                                std::shared_ptr<AppSettings> settings) {
  LoginServices services;
  // Copied here and moved on the next line, so the order matters: swapped, the settings port would
  // be built from a null pointer. Both ports end up on the same store.
  services.settings = std::make_shared<AppLoginSettings>(settings);
  services.session = std::make_shared<AppLoginCoordinator>(coordinator, std::move(settings));
  return services;
}

}  // namespace brenvold
