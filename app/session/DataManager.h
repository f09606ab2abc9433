// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/session/PushRouter.h"
#include "app/session/UserSession.h"
#include "platform/foundation/NotificationCenter.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace brenvold {

class AppSettings;
class ApplicationDelegate;
class Configuration;
class LoginChain;
class ModernDataManager;
class NativeInstaller;
class SessionModels;

/// The session coordinator: what the application keeps of its users for the whole run, and the one
/// place where a user's session begins and ends. It holds the user whose session runs now
/// (`user()`: the signed-in user, or the one whose login the login screen runs), the push router,
/// the branding configuration and the settings store. Every way a user leaves (the menu's logout,
/// an answer that ends the session, an invitation over a signed-in user, the withdrawal push, the
/// shared-device check) ends that user's session in `logout()`, and the next login begins with a
/// new one.
///
/// The program builds one over what outlives users and hands it to the parts that need it. Every
/// member runs on the main run loop only.
class DataManager : public std::enable_shared_from_this<DataManager> {
 public:
  /// What the program hands in besides the settings store.
  struct Environment {
    /// The way back to the login screen.
    std::weak_ptr<ApplicationDelegate> applicationDelegate;
    /// Make the file shares, the action handler and the parts of each user (see UserSession).
    std::function<std::shared_ptr<FileShares>(UserSession& user)> makeFileShares;
    std::function<std::shared_ptr<ApplicationActionHandler>(UserSession& user)> makeActionHandler;
    std::vector<std::function<std::shared_ptr<UserSessionPart>(UserSession& user)>> makeParts;
  };

  /// Over the settings store `settings`; observes "BrenvoldLogout".
  explicit DataManager(std::shared_ptr<AppSettings> settings, Environment environment = {});
  ~DataManager();
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  // --- The user ------------------------------------------------------------------------------

  /// The user whose session runs now; never nullptr.
  const std::shared_ptr<UserSession>& user() const { return user_; }
  /// The same, for a reader on another thread (the kit's dependencies).
  std::shared_ptr<UserSession> currentUser() const;
  /// The parts of that user's session.
  LoginChain& chain() { return user_->chain(); }
  SessionModels& models() { return user_->models(); }
  NativeInstaller& installer() { return user_->installer(); }
  const std::shared_ptr<ModernDataManager>& modern() const { return user_->newer(); }

  // --- What outlives users -------------------------------------------------------------------

  PushRouter& push() { return *push_; }
  const std::shared_ptr<Configuration>& configuration() const { return configuration_; }
  const std::shared_ptr<brenvoldkit::BrenvoldApi>& brenvoldApi() const { return brenvoldApi_; }
  const std::shared_ptr<AppSettings>& settings() const { return settings_; }
  const std::map<std::string, std::string>& errorCodes() const { return errorCodes_; }
  std::optional<std::string> localizedErrorMessageForCode(const std::string& code) const;
  /// The user logged out (the logout) and has not logged in since.
  bool userHasLoggedOut() const;
  void setUserHasLoggedOut(bool loggedOut);

  // --- Leaving -------------------------------------------------------------------------------

  /// The user leaves: that user's session ends (its lifetime, the server session with the logout
  /// request, the file shares' clean-up, on a shared device the last user's kept password) and the
  /// next login begins with a new session. Nothing of the user who left is seen by the next one. A
  /// login screen's session that was never used stays.
  void logout();
  /// The observer of "BrenvoldLogout": the logout, then the login screen unless it is shown.
  void onLogout(const platform::Notification& notification);
  /// Back to the login screen (the application delegate's way).
  void reloadControllerAnimated(bool animated);

  // --- Activation ----------------------------------------------------------------------------

  void applicationDidBecomeActive();
  void applicationWillEnterForeground();
  void checkSharedDeviceLoginNeeded();

 private:
  std::shared_ptr<UserSession> makeUser() const;

  std::shared_ptr<AppSettings> settings_;
  Environment environment_;
  std::shared_ptr<Configuration> configuration_;
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi_;
  std::map<std::string, std::string> errorCodes_;
  std::shared_ptr<ModernDataManager::Run> newerRun_ = std::make_shared<ModernDataManager::Run>();
  std::shared_ptr<PushRouter> push_;
  // Written on the main thread under the mutex; `currentUser()` reads it under the mutex.
  std::shared_ptr<UserSession> user_;
  mutable std::mutex userMutex_;
  platform::NotificationCenter::ObserverToken logoutObserver_;
};

}  // namespace brenvold
