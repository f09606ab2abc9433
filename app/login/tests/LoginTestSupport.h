// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/Configuration.h"
#include "app/login/LoginCoordinator.h"
#include "app/login/LoginViewModel.h"
#include "app/login/SingleSignOnRequest.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/testing/FakeLocalAuthenticationContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace brenvold::testing {

/// The session as a test scripts it. Framework answers come on the main queue; logins are kept
/// until the test answers them through `delegate`.
class FakeLoginCoordinator : public LoginCoordinator {
 public:
  // The test and the code under test hold the same object through configuration(), so a setter
  // such as setStartFooter called on it here is seen by whoever asks the session.
  std::shared_ptr<Configuration> config = std::make_shared<Configuration>(Configuration::Resources{});
  bool loggedOut = false;
  // Return value of the three login methods. With false the call is still recorded and the
  // delegate still kept, so a test can look at a refused login.
  bool acceptLogins = true;
  bool presentRequests = false;  // present a single-sign-on request as the coordinator does
  std::optional<std::string> errorMessage;
  bool dataCollectionDue = false;
  bool shared = false;
  bool needsSharedLogin = false;
  // The value inside goes to the completion, so false is an answer (the load failed), which
  // differs from an empty optional.
  std::optional<bool> deviceRecord = true;  // none: the load never answers
  std::optional<std::string> organizationName;
  /// Custom login settings per server ("" for every server); none: the request fails.
  std::map<std::string, std::optional<brenvoldkit::CustomLoginSettings>> customLoginSettings;
  std::map<std::string, std::string> passwords;  // "server|user" → password
  // Entries stand in call order and tests compare their exact text, so changing a format string
  // breaks expectations. Plain queries such as storedPassword, loginErrorMessage and
  // currentOrganizationName leave no entry.
  std::vector<std::string> calls;
  // Taken from the latest login call and held weakly: the fake does not keep the delegate alive,
  // so its owner, usually the view model, has to outlive the answer.
  std::weak_ptr<LoginHandlerDelegate> delegate;
  std::shared_ptr<SingleSignOnRequest> lastRequest;
  std::shared_ptr<NewerSession> newer;
  std::vector<platform::HTTPCookie> handedCookies;  // of the last web login handed over

  std::shared_ptr<Configuration> configuration() const override { return config; }
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const override { return nullptr; }
  bool userHasLoggedOut() const override { return loggedOut; }
  void setUserHasLoggedOut(bool value) override {
    calls.emplace_back(value ? "logged out true" : "logged out false");
    loggedOut = value;
  }
  bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     std::weak_ptr<LoginHandlerDelegate> loginDelegate, const Text& termsType,
                     std::optional<std::int64_t> termsVersion) override {
    std::string call = "login " + user + " " + password + " " + serverUrl;
    // A version without a type is left out; a type without a version shows as -1.
    if (termsType) call += " term " + *termsType + " " + std::to_string(termsVersion.value_or(-1));
    calls.push_back(call);
    delegate = loginDelegate;
    return acceptLogins;
  }
  bool loginManaged(std::weak_ptr<LoginHandlerDelegate> loginDelegate) override {
    calls.emplace_back("login managed");
    delegate = loginDelegate;
    return acceptLogins;
  }
  bool loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                             std::weak_ptr<LoginHandlerDelegate> loginDelegate) override {
    // An absent endpoint is written as "-", which keeps the number of words in the entry the same.
    calls.push_back("login sso " + request->server() + " " + request->configuration().endpoint.value_or("-"));
    lastRequest = request;
    delegate = loginDelegate;
    // Comes after the request and the delegate are stored, so whatever present() sets off at once
    // already finds both.
    if (presentRequests) request->present();
    return acceptLogins;
  }
  void singleSignOnLoginSucceeded(const std::string& server,
                                  const std::vector<platform::HTTPCookie>& cookies) override {
    calls.push_back("sso succeeded " + server);
    handedCookies = cookies;
  }
  void singleSignOnLoginCancelled() override { calls.emplace_back("sso cancelled"); }
  Text loginErrorMessage() const override { return errorMessage; }
  bool savePassword(const std::string& password, const std::string& user, const std::string& serverUrl) override {
    calls.push_back("save " + user + " " + serverUrl);
    passwords[serverUrl + "|" + user] = password;
    return true;
  }
  // Recorded but not put into `passwords`, so storedPassword does not find it afterwards.
  void savePasswordOfSharedUser(const std::string& password, const std::string& user) override {
    calls.push_back("save shared " + user + " " + password);
  }
  void clearPasswordOfLastSharedUserIfNotCurrent() override { calls.emplace_back("clear last shared"); }
  void reloadControllerAnimated(bool) override { calls.emplace_back("reload login screen"); }
  std::shared_ptr<NewerSession> newerSession() const override { return newer; }
  bool shouldShowDataCollectionScreen() const override { return dataCollectionDue; }
  bool isShared() const override { return shared; }
  bool needsSharedDeviceLogin() const override { return needsSharedLogin; }
  void loadDevice(std::function<void(bool)> completion) override {
    calls.emplace_back("load device");
    // The value is copied when the load is requested, so changing deviceRecord before the queue
    // runs does not alter this answer. With no value the completion is dropped and the caller
    // stays waiting.
    if (deviceRecord) platform::RunLoop::postToMain([completion, loaded = *deviceRecord] { completion(loaded); });
  }
  void reloadDeviceAndInstalledApps() override { calls.emplace_back("reload device"); }
  void currentOrganizationName(std::function<void(Text)> completion) override {
    platform::RunLoop::postToMain([completion, name = organizationName] { completion(name); });
  }
  std::string mainBundleVersion() const override { return "4.2.1"; }
  void getCustomLoginSettings(
      const std::string& server, const Text& user,
      std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) override {
    calls.push_back("custom login settings " + server + (user ? " user " + *user : ""));
    // An exact server entry wins over the catch-all one, even when it holds none. That way one
    // server can fail while the others get settings.
    auto found = customLoginSettings.find(server);
    if (found == customLoginSettings.end()) found = customLoginSettings.find("");
    std::optional<brenvoldkit::CustomLoginSettings> answer;
    // No matching entry and an entry holding none both leave the answer empty, so the caller sees
    // the same failure.
    if (found != customLoginSettings.end()) answer = found->second;
    platform::RunLoop::postToMain([completion, answer] { completion(answer); });
  }
  Text storedPassword(const std::string& user, const std::string& serverUrl) const override {
    auto found = passwords.find(serverUrl + "|" + user);
    return found == passwords.end() ? std::nullopt : Text(found->second);
  }
  void deleteStoredPassword(const std::string& user, const std::string& serverUrl) override {
    calls.push_back("delete password " + user + " " + serverUrl);
    passwords.erase(serverUrl + "|" + user);
  }
  void saveSingleSignOnCredentials() override { calls.emplace_back("save sso credentials"); }
  void reloadFileShares() override { calls.emplace_back("reload shares"); }

  // Gives the way to answer a login: session->wrapper()->loginFailed(...). The result is null
  // before the first login, after the delegate has gone, or when the delegate is of another type,
  // so start a login before using it.
  std::shared_ptr<LoginHandlerWrapper> wrapper() const {
    return std::dynamic_pointer_cast<LoginHandlerWrapper>(delegate.lock());
  }
};

// Settings held in plain public fields: a test presets them before the code reads them, and
// afterwards checks what the setters wrote. The device key and the managed server URL have no
// setter in the interface, so those come from the test alone.
class FakeLoginSettings : public LoginSettings {
 public:
  Text url;
  Text user;
  bool save = false;
  Text deviceKey;
  Text serverUrl;

  Text currentUrl() const override { return url; }
  void setCurrentUrl(const Text& value) override { url = value; }
  Text currentUser() const override { return user; }
  void setCurrentUser(const Text& value) override { user = value; }
  bool savePassword() const override { return save; }
  void setSavePassword(bool value) override { save = value; }
  Text managedDeviceKey() const override { return deviceKey; }
  Text managedServerUrl() const override { return serverUrl; }
};

/// The login screen as the view model sees it, recording what it was told.
class RecordingLoginObserver : public platform::ui::ViewController, public LoginViewModelDelegate {
 public:
  // The counters are not reset by makeModel(), so a test either compares against an earlier value
  // or sets them to zero itself.
  int updates = 0;
  int applies = 0;
  int initializationFailures = 0;
  std::vector<std::string> segues;
  std::any lastSender;

  // Records the segue without calling the base class, so no screen is opened. Identifiers pile up
  // in order, while the sender is that of the latest segue.
  void performSegue(const std::string& identifier, const std::any& sender) override {
    segues.push_back(identifier);
    lastSender = sender;
  }
  void updateFromViewModel() override { ++updates; }
  void applyState(bool) override { ++applies; }
  void showInitializationFailure() override { ++initializationFailures; }
  std::shared_ptr<ShortcutItemHelper> shortcutItemHelper() const override { return nullptr; }
  // Returns the controller the observer currently sits in. A test that expects a push has to put
  // the observer into a navigation controller before the login completes.
  std::shared_ptr<platform::ui::NavigationController> loginNavigationController() const override {
    return navigationController();
  }
  // Needs the observer to be owned by a shared_ptr, which is why the fixture creates it with
  // make_shared.
  std::shared_ptr<platform::ui::ViewController> loginViewController() override { return shared_from_this(); }
};

/// A view model over the fakes, with a manual main clock.
class LoginTest : public ::testing::Test {
 public:
  // The run loop, application and storyboard are shared by the whole process, so they are reset
  // here to keep one test from seeing another's state. Members are initialised before this body
  // runs, so the clock already exists when it is passed on.
  LoginTest() {
    platform::RunLoop::resetMainForTesting(clock);
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
  }
  // Runs the blocks still queued while the session, settings and observer exist. Members of a
  // derived fixture are already destroyed at this point.
  ~LoginTest() override { platform::RunLoop::main().runUntilIdle(); }

  /// Makes the view model (entering its initial state) with the observer attached.
  const std::shared_ptr<LoginViewModel>& makeModel() {
    // The wrapper sits between session and view model: session answers reach the model through it.
    // The fakes and mainScreen are handed over during this call, so a test that replaces one of
    // them calls makeModel() again. The observer and its counts carry over to the new model.
    auto api = std::make_shared<LoginHandlerWrapper>(session);
    model = LoginViewModel::create(api, BiometricsService(biometrics), session, settings, mainScreen);
    // The model does not know the observer until here, so nothing that create() does directly can
    // reach it.
    model->setObserver(observer);
    api->setDelegate(observer);
    return model;
  }
  // The fakes post their answers to the main queue instead of calling back at once, so results of
  // a load or a settings request show up after this.
  void pump() { platform::RunLoop::main().runUntilIdle(); }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<FakeLoginCoordinator> session = std::make_shared<FakeLoginCoordinator>();
  std::shared_ptr<FakeLoginSettings> settings = std::make_shared<FakeLoginSettings>();
  std::shared_ptr<platform::testing::FakeLocalAuthenticationContext> biometrics =
      std::make_shared<platform::testing::FakeLocalAuthenticationContext>();
  std::shared_ptr<RecordingLoginObserver> observer = std::make_shared<RecordingLoginObserver>();
  LoginViewModel::MainScreenFactory mainScreen;  // none: a login stays on the login screen
  std::shared_ptr<LoginViewModel> model;
};

/// The kind and the fields that tell states apart, e.g. "EnterUserState https://s".
inline std::string describe(const std::shared_ptr<LoginState>& state) {
  // The first cast that fits decides the text, so a state type has to be tested before any base
  // class it has.
  if (auto s = std::dynamic_pointer_cast<EnterPasswordState>(state))
    return "EnterPasswordState " + s->user() + " " + s->serverUrl();
  if (auto s = std::dynamic_pointer_cast<EnterUserState>(state)) return "EnterUserState " + s->serverUrl();
  if (std::dynamic_pointer_cast<EnterServerState>(state)) return "EnterServerState";
  if (auto s = std::dynamic_pointer_cast<SingleSignOnState>(state)) {
    return "SingleSignOnState " + s->server() + " " + s->user().value_or("-") + " " +
           s->config().endpoint.value_or("-");
  }
  if (std::dynamic_pointer_cast<LoggedInState>(state)) return "LoggedInState";
  if (std::dynamic_pointer_cast<InitialState>(state)) return "InitialState";
  // Also reached for a null pointer, since casting null gives null each time.
  return "LoginState";
}

// Wraps the entries in settings whose other fields keep their defaults, ready to be put into
// customLoginSettings of the fake session.
inline brenvoldkit::CustomLoginSettings providers(std::vector<brenvoldkit::LoginProviderEntry> entries) {
  brenvoldkit::CustomLoginSettings settings;
  settings.loginProviders = std::move(entries);
  return settings;
}

}  // namespace brenvold::testing
