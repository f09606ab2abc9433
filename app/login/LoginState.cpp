// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginState.h"

#include <algorithm>
#include <cctype>

#include "app/config/Configuration.h"
#include "app/login/LoginCoordinator.h"
#include "app/login/LoginError.h"
#include "app/login/LoginViewModel.h"
#include "app/login/SingleSignOnRequest.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"

namespace brenvold {

namespace {

using Completion = LoginState::Completion;

// A single-sign-on entry without a type does not count. The answer decides between the web login
// and the password login, and whether a password may be kept at all.
bool hasTypedSingleSignOn(const Configuration& configuration) {
  return configuration.singleSignOn() && configuration.singleSignOn()->type.has_value();
}

void finishStep(const Completion& completion, LoginState::Result result) {
  if (completion) completion(std::move(result));
}

std::string biometricReason(const std::string& user) { return localizedStringForKey("Login") + ": " + user; }

/// The result handler of a login that leads to the signed-in step.
LoginHandlerWrapper::LoginHandler toLoggedIn(Completion completion) {
  // Errors pass through unchanged and a success becomes a new LoggedInState, so a caller sees
  // either the next step or the reason there is none. An empty completion drops the result.
  return [completion = std::move(completion)](const LoginHandlerWrapper::LoginResult& result) {
    if (!completion) return;
    if (!result.ok()) return completion(result.error());
    completion(std::shared_ptr<LoginState>(std::make_shared<LoggedInState>()));
  };
}

/// The first login provider of a successful answer as a single-sign-on configuration.
std::optional<SingleSignOnConfiguration> firstProviderConfiguration(
    const std::optional<brenvoldkit::CustomLoginSettings>& settings) {
  // Only the first provider is used, even when the server offers several. No settings and an empty
  // provider list both give none, which sends the callers on to their text step.
  if (!settings || settings->loginProviders.empty()) return std::nullopt;
  return singleSignOnConfiguration(settings->loginProviders.front());
}

}  // namespace

// A saml2 provider with value "idp1" and name "Staff" gives the endpoint
// "/saml2/authenticate/idp1" and a title made by putting "Staff" in place of %@. Other provider
// types than the two handled give none, and the login goes on with user and password.
std::optional<SingleSignOnConfiguration> singleSignOnConfiguration(const brenvoldkit::LoginProviderEntry& provider) {
  SingleSignOnConfiguration config;
  // Keeps SingleSignOnState::enter from opening the web login by itself: for a provider found by
  // asking the server, the user has to submit the step.
  config.autoLogin = false;
  switch (provider.providerType) {
    case brenvoldkit::LoginProviderType::saml2:
      config.endpoint = "/saml2/authenticate/" + provider.providerValue;
      config.type = SingleSignOnType::saml2;
      break;
    case brenvoldkit::LoginProviderType::openID:
      config.endpoint = "/oauth2/authorization/" + provider.providerValue;
      config.type = SingleSignOnType::openIDConnect;
      break;
    default:
      return std::nullopt;
  }
  config.localizedLoginTitle =
      platform::formatLocalized(localizedStringForKey("Login with %@"), {provider.providerName});
  return config;
}

// MARK: LoginState

// NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps it
void LoginState::submit(Completion completion) { finishStep(completion, shared_from_this()); }

// The overrides call this before anything else, because setValue and submit reach the view model
// through owner().
void LoginState::enter(const std::shared_ptr<LoginViewModel>& owner) { owner_ = owner; }

std::string LoginState::submitTitle() const { return localizedStringForKey("Next"); }

// MARK: InitialState

void InitialState::submit(Completion completion) {
  auto owner = this->owner();
  if (!owner) return;
  if (!owner->session()->shouldShowDataCollectionScreen()) return autoLogin(completion);
  auto observer = owner->observer();
  if (!observer) return;
  std::weak_ptr<LoginState> weak = weak_from_this();
  // Declared as a Continuation and not left as a bare lambda: std::any keeps the exact type, and
  // the receiver can only take it out as that type. The step is held weakly, so a notice that
  // finishes after the step is gone does nothing.
  Continuation continuation = [weak, completion](const platform::Result<std::monostate, platform::ErrorPtr>& result) {
    auto self = std::static_pointer_cast<InitialState>(weak.lock());
    if (!self) return;
    if (result.ok()) return self->autoLogin(completion);
    finishStep(completion, result.error());
  };
  observer->performSegue(kDataCollectionSegue, std::any(continuation));
}

// Picks the first way that applies: the managed device, the configured web login, the kept
// password, and last the first text step. The order matters, as a managed device key rules out the
// other ways even when loading the device fails.
void InitialState::autoLogin(const Completion& completion) {
  auto owner = this->owner();
  if (!owner) return;
  auto session = owner->session();
  auto settings = owner->appSettings();
  auto deviceKey = settings ? settings->managedDeviceKey() : std::nullopt;
  std::weak_ptr<LoginState> weak = weak_from_this();

  if (deviceKey && !deviceKey->empty()) {
    session->loadDevice([weak, completion](bool loaded) {
      auto self = weak.lock();
      auto owner = self ? self->owner() : nullptr;
      if (!owner) return;
      if (!loaded) return finishStep(completion, platform::ErrorPtr(std::make_shared<InitializationError>()));
      auto session = owner->session();
      if (session->isShared() && session->needsSharedDeviceLogin()) {
        auto settings = owner->appSettings();
        // Forgets the previous user of the shared device before the user step asks for the next
        // one.
        if (settings) settings->setCurrentUser(std::nullopt);
        std::shared_ptr<LoginState> next =
            std::make_shared<EnterUserState>(settings ? settings->managedServerUrl().value_or("") : "");
        std::weak_ptr<LoginViewModel> weakOwner = owner;
        // The completion waits for the name, so the view model already has the organization when
        // the user step is handed over. If the view model is gone, the completion is still called.
        session->currentOrganizationName([weakOwner, completion, next](std::optional<std::string> name) {
          if (auto owner = weakOwner.lock()) owner->setSharedDeviceOrganization(std::move(name));
          if (completion) completion(next);
        });
        return;
      }
      // A managed device that needs no shared login signs in without asking the user for anything.
      owner->api()->loginManaged(toLoggedIn(completion));
    });
    return;
  }

  auto configuration = session->configuration();
  // A typed single sign-on without a server address falls through here. It then ends at the first
  // text step, since storedCredentials gives nothing for a typed configuration.
  if (configuration && hasTypedSingleSignOn(*configuration) && configuration->url()) {
    return finishStep(completion, std::shared_ptr<LoginState>(std::make_shared<SingleSignOnState>(
                                      *configuration->url(), std::nullopt, *configuration->singleSignOn())));
  }

  auto credentials = storedCredentials();
  // After a logout the kept password no longer signs in by itself, though the password step may
  // still show it filled in.
  if (credentials && !session->userHasLoggedOut()) {
    owner->biometrics().authenticate(biometricReason(credentials->user), [weak, completion, credentials](bool success) {
      auto self = weak.lock();
      auto owner = self ? self->owner() : nullptr;
      if (!owner) return;
      // A failed biometric check is no error here: the user is simply led to typing the login.
      if (!success) return finishStep(completion, owner->firstTextEntryState());
      owner->api()->loginWithUser(
          credentials->user, credentials->password, credentials->server,
          [weak, completion, credentials](LoginHandlerWrapper::LoginResult result) {
            auto self = weak.lock();
            auto owner = self ? self->owner() : nullptr;
            // Both pointers look into result, so it may be moved only on the path that does not
            // use them afterwards. An error of another class gives null from the cast and counts
            // as not refused.
            auto* error = result.ok() ? nullptr : dynamic_cast<const LoginError*>(result.error().get());
            auto* refused = error ? error->as<LoginError::Message>() : nullptr;
            if (!owner || !refused || !refused->credentialsRefused) return toLoggedIn(completion)(std::move(result));
            // A kept password the server refuses (changed since) would fail on every retry: it is
            // dropped, and the password step asks for it again, with the server's answer.
            owner->session()->deleteStoredPassword(credentials->user, credentials->server);
            auto step = std::make_shared<EnterPasswordState>(credentials->user, credentials->server);
            // The password step is reached without passing the text steps, so it is given its
            // predecessor by hand.
            step->setPrevious(owner->firstTextEntryState());
            finishStep(completion, std::shared_ptr<LoginState>(step));
            // Set after the completion has run, so whatever that did to the error while running
            // does not replace the server's answer.
            owner->setError(refused->text);
          });
    });
    return;
  }
  finishStep(completion, owner->firstTextEntryState());
}

// Gives credentials only when server, user and password are all known and the setting to keep
// passwords is on. One missing part means none at all, and autoLogin goes on to the text step.
std::optional<StandardLoginCredentials> InitialState::storedCredentials() const {
  auto owner = this->owner();
  if (!owner) return std::nullopt;
  auto configuration = owner->session()->configuration();
  if (!configuration || hasTypedSingleSignOn(*configuration)) return std::nullopt;
  auto settings = owner->appSettings();
  if (!settings || !settings->savePassword()) return std::nullopt;
  // The server used last comes before the configured one. With "a" used last and "b" configured,
  // the password is looked up for the user on "a" only.
  auto server = settings->currentUrl();
  if (!server) server = configuration->url();
  auto user = settings->currentUser();
  if (!server || !user) return std::nullopt;
  auto password = owner->session()->storedPassword(*user, *server);
  if (!password) return std::nullopt;
  return StandardLoginCredentials{*server, *user, *password};
}

// MARK: Text steps

void TextEntryState::setValue(std::string value) {
  // The value is stored even before enter has set an owner; only the notification is left out
  // then.
  value_ = std::move(value);
  if (auto owner = this->owner()) owner->notifyChange();
}

// Fills the field with the server used last, else the configured one, else nothing.
void EnterServerState::enter(const std::shared_ptr<LoginViewModel>& owner) {
  LoginState::enter(owner);
  auto settings = owner->appSettings();
  auto url = settings ? settings->currentUrl() : std::nullopt;
  if (!url) {
    auto configuration = owner->session()->configuration();
    if (configuration) url = configuration->url();
  }
  setValue(url.value_or(""));
}

void EnterServerState::submit(Completion completion) {
  auto owner = this->owner();
  if (!owner) return;
  if (!value().starts_with("https://") && !value().starts_with("http://")) {
    // Another scheme is a mistake to say here, not a host name to put "https://" before.
    std::string scheme = value().substr(0, value().find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (value().find("://") != std::string::npos && scheme != "http" && scheme != "https") {
      const auto typed = value();
      // Posted, so the completion runs after submit has returned, as it would with a server's
      // answer. The typed text is copied because the field may change until then.
      postToMain([completion, typed] {
        if (completion) {
          completion(LoginError::message("\"" + typed +
                                         "\" is not a server address: it must start with https:// (or http://)."));
        }
      });
      return;
    }
    setValue("https://" + value());
  }
  // Copied so that the address asked, the one remembered and the one given to the next step are
  // the same, even if the field is edited while the request runs.
  std::string server = value();
  std::weak_ptr<LoginViewModel> weakOwner = owner;
  // A server that does not answer leads to the user step all the same: the login says so.
  owner->session()->getCustomLoginSettings(
      server, std::nullopt,
      [weakOwner, completion, server](const std::optional<brenvoldkit::CustomLoginSettings>& answer) {
        auto owner = weakOwner.lock();
        // Remembered whatever the answer was, so the field is filled with this address the next
        // time.
        if (owner && owner->appSettings()) owner->appSettings()->setCurrentUrl(server);
        std::shared_ptr<LoginState> next;
        if (auto config = firstProviderConfiguration(answer)) {
          next = std::make_shared<SingleSignOnState>(server, std::nullopt, std::move(*config));
        } else {
          next = std::make_shared<EnterUserState>(server);
        }
        if (completion) completion(next);
      });
}

void EnterUserState::enter(const std::shared_ptr<LoginViewModel>& owner) {
  LoginState::enter(owner);
  auto settings = owner->appSettings();
  // On a shared device the field starts empty, so one person's name is not offered to the next.
  if (owner->session()->isShared() || !settings) return setValue("");
  setValue(settings->currentUser().value_or(""));
}

void EnterUserState::submit(Completion completion) {
  auto owner = this->owner();
  if (!owner) return;
  std::string user = value();
  std::string server = serverUrl_;
  std::weak_ptr<LoginViewModel> weakOwner = owner;
  // Asks again, this time with the user name: the server step asked without one, and a provider
  // returned for this user leads to the web login in place of the password step.
  owner->session()->getCustomLoginSettings(
      server, user,
      [weakOwner, completion, server, user](const std::optional<brenvoldkit::CustomLoginSettings>& answer) {
        auto owner = weakOwner.lock();
        // The name is kept before the login is tried, so it is filled in again even after a wrong
        // password.
        if (owner && owner->appSettings()) owner->appSettings()->setCurrentUser(user);
        std::shared_ptr<LoginState> next;
        if (auto config = firstProviderConfiguration(answer)) {
          next = std::make_shared<SingleSignOnState>(server, user, std::move(*config));
        } else {
          next = std::make_shared<EnterPasswordState>(user, server);
        }
        if (completion) completion(next);
      });
}

// MARK: EnterPasswordState

bool EnterPasswordState::canSavePassword() const {
  // Without an owner or a configuration the answer is no; a typed single sign-on also rules out
  // keeping a password.
  auto owner = this->owner();
  auto configuration = owner ? owner->session()->configuration() : nullptr;
  return configuration && !hasTypedSingleSignOn(*configuration);
}

void EnterPasswordState::enter(const std::shared_ptr<LoginViewModel>& owner) {
  LoginState::enter(owner);
  auto session = owner->session();
  // A shared device does not show a stored password; elsewhere the one kept for exactly this user
  // and server is filled in.
  setValue(session->isShared() ? "" : session->storedPassword(user_, serverUrl_).value_or(""));
  savePassword_ = owner->appSettings() && owner->appSettings()->savePassword();
}

std::string EnterPasswordState::submitTitle() const { return localizedStringForKey("Login"); }

void EnterPasswordState::submit(Completion completion) {
  auto owner = this->owner();
  if (!owner) return;
  // The biometric check guards only a login whose password is to be kept. With the switch off, or
  // on a device that cannot evaluate biometrics, the login starts directly.
  if (!savePassword_ || !owner->biometrics().canEvaluate()) return login(std::move(completion));
  std::weak_ptr<LoginState> weak = weak_from_this();
  owner->biometrics().authenticate(biometricReason(user_), [weak, completion](bool success) {
    auto self = std::static_pointer_cast<EnterPasswordState>(weak.lock());
    if (!self) return;
    if (success) return self->login(completion);
    finishStep(completion, LoginError::message(localizedStringForKey("User auth failed")));
  });
}

void EnterPasswordState::login(Completion completion) {
  auto owner = this->owner();
  if (!owner) return;
  std::weak_ptr<LoginState> weak = weak_from_this();
  // Copied so that keepPassword stores the password that was sent, not one typed while the login
  // ran.
  std::string password = value();
  owner->api()->loginWithUser(
      user_, password, serverUrl_,
      [weak, completion = std::move(completion), password](LoginHandlerWrapper::LoginResult result) {
        auto self = std::static_pointer_cast<EnterPasswordState>(weak.lock());
        auto owner = self ? self->owner() : nullptr;
        // Comes before the result is moved on, so the password is dealt with before the signed-in
        // step is entered. If the step is gone, nothing is kept but the completion still hears the
        // result.
        if (result.ok() && owner) self->keepPassword(*owner, password);
        toLoggedIn(completion)(std::move(result));
      });
}

// Called only after a successful login. A shared device takes its own path whatever the switch
// says; otherwise the switch decides between storing the password and deleting it.
void EnterPasswordState::keepPassword(LoginViewModel& owner, const std::string& password) const {
  const auto& session = owner.session();
  const auto& settings = owner.appSettings();
  if (session->isShared()) {
    session->savePasswordOfSharedUser(password, user_);
    if (settings) settings->setSavePassword(false);
  } else if (savePassword_) {
    if (settings) settings->setSavePassword(true);
    // A password the keychain could not keep leaves the switch off for the next login.
    if (!session->savePassword(password, user_, serverUrl_) && settings) settings->setSavePassword(false);
  } else {
    if (settings) settings->setSavePassword(false);
    // A password kept from an earlier login would still fill the next password step.
    session->deleteStoredPassword(user_, serverUrl_);
  }
}

// MARK: SingleSignOnState

void SingleSignOnState::enter(const std::shared_ptr<LoginViewModel>& owner) {
  LoginState::enter(owner);
  // A missing autoLogin counts as no. The loading check prevents a second login from starting
  // while the view model is already busy with one.
  if (config_.autoLogin.value_or(false) && !owner->isLoading()) {
    owner->setIsLoading(true);
    owner->setError(std::nullopt);
    std::weak_ptr<LoginViewModel> weakOwner = owner;
    // No caller waits for a result when the step starts itself, so the result goes straight to the
    // view model's transition handling.
    submit([weakOwner](Result result) {
      if (auto owner = weakOwner.lock()) owner->handleTransition(std::move(result));
    });
  }
}

void SingleSignOnState::submit(Completion completion) {
  auto owner = this->owner();
  auto observer = owner ? owner->observer() : nullptr;
  if (!observer) return;
  auto request = std::make_shared<SingleSignOnRequest>(config_, server_, observer->loginViewController());
  std::weak_ptr<LoginViewModel> weakOwner = owner;
  // Server and user are copied, so the answer can be handled without the step.
  auto server = server_;
  auto user = user_;
  owner->api()->loginWithSingleSignOn(request,
                                      [weakOwner, completion, server, user](LoginHandlerWrapper::LoginResult result) {
                                        if (result.ok()) {
                                          // Server and user are remembered only after a success. A
                                          // step made without a user overwrites the remembered
                                          // name with none.
                                          auto owner = weakOwner.lock();
                                          if (owner && owner->appSettings()) {
                                            owner->appSettings()->setCurrentUrl(server);
                                            owner->appSettings()->setCurrentUser(user);
                                          }
                                        }
                                        toLoggedIn(completion)(std::move(result));
                                      });
}

std::string SingleSignOnState::submitTitle() const {
  // The title naming the provider is used when there is one; a configuration without it gets the
  // general text.
  if (config_.localizedLoginTitle) return *config_.localizedLoginTitle;
  return localizedStringForKey("Login with SSO");
}

// MARK: LoggedInState

void LoggedInState::enter(const std::shared_ptr<LoginViewModel>& owner) {
  LoginState::enter(owner);
  auto session = owner->session();
  auto settings = owner->appSettings();
  auto deviceKey = settings ? settings->managedDeviceKey() : std::nullopt;
  // Only a device with a managed key reloads its device data; the calls after it run for each
  // login.
  if (deviceKey && !deviceKey->empty()) session->reloadDeviceAndInstalledApps();
  session->saveSingleSignOnCredentials();
  session->reloadFileShares();
  session->clearPasswordOfLastSharedUserIfNotCurrent();
}

}  // namespace brenvold
