// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/session/SessionGeneration.h"

namespace brenvoldkit {
struct Course;
struct UserInfoWrapper;
}

namespace brenvold {

class ApplicationListModel;
class AppVersionModel;
class Configuration;
class ServerSettingsModel;
class UserModel;

/// What the application delegate, the side menu and the quick actions ask of the session
/// coordinator. The coordinator hands its answers in when it is installed; without them every
/// answer is "no session" and every forwarded event is dropped.
class ShellSession {
 public:
  virtual ~ShellSession() = default;

  /// The installed session, else one without a session (never nullptr).
  static std::shared_ptr<ShellSession> shared();
  /// Installs the process's session (nullptr: none); returns the previous one.
  static std::shared_ptr<ShellSession> setShared(std::shared_ptr<ShellSession> session);

  // Application events the delegate forwards.
  virtual void registerAPN() {}
  virtual void applicationWillResignActive() {}
  virtual void applicationDidBecomeActive() {}
  virtual void applicationWillEnterForeground() {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& /*error*/) {}
  virtual void didReceiveRemoteNotification(const nlohmann::json& /*payload*/) {}
  virtual void didReceiveLocalNotification(const nlohmann::json& /*notification*/) {}

  /// Logs in with a password and runs the session's loads; `done` gets once whether it worked and,
  /// when not, the text to show.
  using LoginCompletion = std::function<void(bool succeeded, const std::string& message)>;
  virtual void loginWithUser(const std::string& /*user*/, const std::string& /*password*/,
                             const std::string& /*serverUrl*/, LoginCompletion done) {
    done(false, "No session coordinator");
  }

  /// A token of the session as it is now (see SessionGeneration); without a coordinator, one that
  /// nothing ends.
  virtual SessionGeneration::Token sessionToken() const { return {}; }

  // Session state the menu reads.
  virtual bool isLoggedIn() const { return false; }
  virtual std::shared_ptr<ApplicationListModel> applicationList() const { return nullptr; }
  virtual std::shared_ptr<ServerSettingsModel> serverSettings() const { return nullptr; }
  virtual std::shared_ptr<UserModel> userModel() const { return nullptr; }
  /// The branding configuration; nullptr before the coordinator has loaded it.
  virtual std::shared_ptr<Configuration> configuration() const { return nullptr; }

  // The newer session's state (the defaults ask the process's newer session).
  virtual bool isShared() const;
  virtual bool isEnrolled() const;
  virtual bool showTeacherView() const;
  /// The signed-in user's current authorization; nullptr without one.
  virtual std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const;
  /// The signed-in teacher's courses as last loaded.
  virtual std::vector<brenvoldkit::Course> teacherCourses() const;
  /// Queues the natively installable entries for installation.
  virtual void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& /*versions*/) {}
};

}  // namespace brenvold
