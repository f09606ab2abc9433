// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/CustomLoginSettings.h"
#include "platform/foundation/HTTPCookie.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace brenvold {

class Configuration;
class LoginHandlerDelegate;
class NewerSession;
class SingleSignOnRequest;

/// What the login steps use of the session: the coordinator's logins and password keeping, the
/// newer session's device and authorization state, the custom login settings and the keychain.
/// The application's implementation (`AppLoginCoordinator`) works on the session objects it was
/// made with; tests use a fake.
/// Main thread only; every completion runs on the main queue.
class LoginCoordinator {
 public:
  using Text = std::optional<std::string>;
  virtual ~LoginCoordinator() = default;

  // Session coordinator.
  /// The branding configuration; nullptr without one.
  virtual std::shared_ptr<Configuration> configuration() const = 0;
  /// The older request client (invitations); nullptr without a session.
  virtual std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi() const = 0;
  virtual bool userHasLoggedOut() const = 0;
  virtual void setUserHasLoggedOut(bool loggedOut) = 0;
  /// Each login answers false when the coordinator refuses to start it (one is already running);
  /// then the delegate hears nothing of it.
  virtual bool loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                             std::weak_ptr<LoginHandlerDelegate> delegate, const Text& termsType,
                             std::optional<std::int64_t> termsVersion) = 0;
  virtual bool loginManaged(std::weak_ptr<LoginHandlerDelegate> delegate) = 0;
  virtual bool loginWithSingleSignOn(std::shared_ptr<SingleSignOnRequest> request,
                                     std::weak_ptr<LoginHandlerDelegate> delegate) = 0;
  /// A web login ended on the server: the pending login goes on with the server and its cookies.
  virtual void singleSignOnLoginSucceeded(const std::string& server,
                                          const std::vector<platform::HTTPCookie>& cookies) = 0;
  /// The user left a web login: the pending login fails.
  virtual void singleSignOnLoginCancelled() = 0;
  /// The text of the last failed login.
  virtual Text loginErrorMessage() const = 0;
  /// Keeps the password as the settings ask; false when the keychain refused to keep it (the user
  /// has been told).
  virtual bool savePassword(const std::string& password, const std::string& user, const std::string& serverUrl) = 0;
  virtual void savePasswordOfSharedUser(const std::string& password, const std::string& user) = 0;
  virtual void clearPasswordOfLastSharedUserIfNotCurrent() = 0;
  /// Rebuilds the login screen as the root of the navigation.
  virtual void reloadControllerAnimated(bool animated) = 0;

  // Newer session state.
  /// What the notice and the shared device's home screen read of it (never nullptr).
  virtual std::shared_ptr<NewerSession> newerSession() const = 0;
  virtual bool shouldShowDataCollectionScreen() const = 0;
  virtual bool isShared() const = 0;
  virtual bool needsSharedDeviceLogin() const = 0;
  /// Loads the enrolled device's record; `loaded` tells whether a record came.
  virtual void loadDevice(std::function<void(bool loaded)> completion) = 0;
  /// After a login: reloads the device's record and then its installed apps; not awaited.
  virtual void reloadDeviceAndInstalledApps() = 0;
  /// The organization name of the current authorization, loading the authorization first when
  /// none is held; none when it is missing or cannot be loaded.
  virtual void currentOrganizationName(std::function<void(Text)> completion) = 0;
  virtual std::string mainBundleVersion() const = 0;

  // Server and keychain.
  /// The server's custom login settings (for `user` when given), on the main queue; none on any
  /// failure. The device headers go only to the device's own server.
  virtual void getCustomLoginSettings(
      const std::string& server, const Text& user,
      std::function<void(std::optional<brenvoldkit::CustomLoginSettings>)> completion) = 0;
  virtual Text storedPassword(const std::string& user, const std::string& serverUrl) const = 0;
  virtual void deleteStoredPassword(const std::string& user, const std::string& serverUrl) = 0;

  // File shares.
  /// Keeps the signed-in user's saved login password as the file shares' single-sign-on credential.
  virtual void saveSingleSignOnCredentials() = 0;
  /// Reloads the file shares.
  virtual void reloadFileShares() = 0;
};

/// The settings store as the login steps use it.
class LoginSettings {
 public:
  using Text = std::optional<std::string>;
  virtual ~LoginSettings() = default;
  virtual Text currentUrl() const = 0;
  virtual void setCurrentUrl(const Text& url) = 0;
  virtual Text currentUser() const = 0;
  virtual void setCurrentUser(const Text& user) = 0;
  virtual bool savePassword() const = 0;
  virtual void setSavePassword(bool save) = 0;
  virtual Text managedDeviceKey() const = 0;
  virtual Text managedServerUrl() const = 0;
};

/// What the login screens act through: the login port and the settings store.
struct LoginServices {
  std::shared_ptr<LoginCoordinator> session;
  std::shared_ptr<LoginSettings> settings;
};
/// Hands out the login services of the session that runs when a screen is made.
using LoginServicesSource = std::function<LoginServices()>;

}  // namespace brenvold
