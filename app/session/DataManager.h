// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session/PushRouter.h"
#include "app/session/ShellSession.h"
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
/// the branding configuration and the settings store. Each login the login screen starts runs in a
/// user object of its own (`beginLogin`). Every way a user leaves (the menu's logout, an answer
/// that ends the session, an invitation over a signed-in user, the withdrawal push, the
/// shared-device check, a device reset, a login that fails after the server accepted it) ends that
/// user's session in one place (`endUser`), and the next login begins with a new one.
///
/// The program builds one over what outlives users and hands it to the parts that need it; the
/// application delegate, the main container, the side menu and the quick actions take it as their
/// `ShellSession`. Every member runs on the main run loop only.
class DataManager final : public ShellSession, public std::enable_shared_from_this<DataManager> {
 public:
  /// What the program hands in besides the settings store.
  struct Environment {
    /// The way back to the login screen.
    std::weak_ptr<ApplicationDelegate> applicationDelegate;
    /// The pictures' loader, whose downloads and memory belong to the user whose session runs.
    std::shared_ptr<ImageLoader> pictures;
    /// What the areas above the session add to each user.
    UserSession::AreaParts areaParts;
  };

  /// Over the settings store `settings`, with a user object for the first login; observes
  /// "BrenvoldLogout".
  static std::shared_ptr<DataManager> make(std::shared_ptr<AppSettings> settings, Environment environment = {});
  ~DataManager() override;
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  // --- The user ------------------------------------------------------------------------------

  /// The user whose session runs now; never nullptr. Its user has not left.
  const std::shared_ptr<UserSession>& user() const { return user_; }
  /// A login the login screen starts: it runs in a user object of its own, so a user who began a
  /// login before leaves first (as at a failed login). The chain of the user whose login it is.
  LoginChain& beginLogin();
  /// The parts of that user's session.
  LoginChain& chain() { return user_->chain(); }
  SessionModels& models() { return user_->models(); }
  NativeInstaller& installer() { return user_->installer(); }
  const std::shared_ptr<ModernDataManager>& modern() const { return user_->newer(); }

  // --- What outlives users -------------------------------------------------------------------

  PushRouter& push() { return *push_; }
  std::shared_ptr<Configuration> configuration() const override { return configuration_; }
  const std::shared_ptr<brenvoldkit::BrenvoldApi>& brenvoldApi() const { return brenvoldApi_; }
  const std::shared_ptr<AppSettings>& settings() const { return settings_; }
  /// The user logged out (the logout) and has not logged in since.
  bool userHasLoggedOut() const;
  void setUserHasLoggedOut(bool loggedOut);

  // --- Leaving -------------------------------------------------------------------------------

  /// The user logs out: `endUser(true)`.
  void logout() override;
  /// The user whose session runs leaves: that user's session ends (see `UserSession::end`: the
  /// server session with the logout request, what runs for the user; on a shared device also the
  /// last user's kept password) and a new user object takes its place, which knows whether the
  /// user `loggedOut` (then it does not sign in by itself). Nothing of the user who left is seen
  /// by the next one. A login screen's session that was never used stays.
  void endUser(bool loggedOut);
  /// The observer of "BrenvoldLogout": the logout, then the login screen unless it is shown.
  void onLogout(const platform::Notification& notification);
  /// Back to the login screen (the application delegate's way).
  void reloadControllerAnimated(bool animated);

  // --- Activation ----------------------------------------------------------------------------

  void applicationDidBecomeActive() override;
  void applicationWillEnterForeground() override;
  void checkSharedDeviceLoginNeeded();

  // --- What the shell asks besides (`ShellSession`) -------------------------------------------

  void registerAPN() override { push_->registerAPN(); }
  void applicationWillResignActive() override {}
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token) override {
    push_->didRegisterForRemoteNotificationsWithDeviceToken(token);
  }
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override {
    push_->didFailToRegisterForRemoteNotificationsWithError(error);
  }
  void didReceiveRemoteNotification(const nlohmann::json& payload) override {
    push_->didReceiveRemoteNotification(payload);
  }
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  bool isLoggedIn() const override;
  std::shared_ptr<ApplicationListModel> applicationList() const override;
  std::shared_ptr<ServerSettingsModel> serverSettings() const override;
  std::shared_ptr<UserModel> userModel() const override;
  bool isShared() const override;
  bool isEnrolled() const override;
  bool showTeacherView() const override;
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override;
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override;

 private:
  DataManager(std::shared_ptr<AppSettings> settings, std::weak_ptr<ApplicationDelegate> applicationDelegate);

  std::shared_ptr<AppSettings> settings_;
  std::weak_ptr<ApplicationDelegate> applicationDelegate_;
  std::shared_ptr<Configuration> configuration_;
  std::shared_ptr<brenvoldkit::BrenvoldApi> brenvoldApi_;
  std::shared_ptr<PushRouter> push_;
  /// What every user's session is made with (set up once, in `make`).
  UserSession::Environment users_;
  std::shared_ptr<UserSession> user_;
  platform::NotificationCenter::ObserverToken logoutObserver_;
};

}  // namespace brenvold
