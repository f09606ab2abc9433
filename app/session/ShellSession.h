// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brenvoldkit {
struct UserInfoWrapper;
}  // namespace brenvoldkit

namespace brenvold {

class ApplicationListModel;
class AppVersionModel;
class Configuration;
class ServerSettingsModel;
class UserModel;

/// What the application delegate, the main container, the side menu and the quick actions ask of
/// the session coordinator, which is one (`DataManager`); the program hands it to each of them.
class ShellSession {
 public:
  virtual ~ShellSession() = default;

  // Application events the delegate forwards.
  virtual void registerAPN() = 0;
  virtual void applicationWillResignActive() = 0;
  virtual void applicationDidBecomeActive() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token) = 0;
  virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) = 0;
  virtual void didReceiveRemoteNotification(const nlohmann::json& payload) = 0;
  virtual void didReceiveLocalNotification(const nlohmann::json& notification) = 0;

  /// The signed-in user leaves (the way back to the login screen ends the user's session first).
  virtual void logout() = 0;

  // Session state the menu reads.
  virtual bool isLoggedIn() const = 0;
  virtual std::shared_ptr<ApplicationListModel> applicationList() const = 0;
  virtual std::shared_ptr<ServerSettingsModel> serverSettings() const = 0;
  virtual std::shared_ptr<UserModel> userModel() const = 0;
  /// The branding configuration; nullptr before the coordinator has loaded it.
  virtual std::shared_ptr<Configuration> configuration() const = 0;

  // The newer session's state.
  virtual bool isShared() const = 0;
  virtual bool isEnrolled() const = 0;
  virtual bool showTeacherView() const = 0;
  /// The signed-in user's current authorization; nullptr without one.
  virtual std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const = 0;
  /// Queues the natively installable entries for installation.
  virtual void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) = 0;
};

}  // namespace brenvold
