// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/session/ShellSession.h"

namespace brenvold {

/// The shell's session while no coordinator is installed: every answer is "no session" and every
/// forwarded event is dropped; the newer session's state is the process's newer session's.
class NullShellSession : public ShellSession {
 public:
  /// No coordinator: a session that nothing ends.
  SessionGeneration::Token sessionToken() const override { return {}; }
  void registerAPN() override {}
  void applicationWillResignActive() override {}
  void applicationDidBecomeActive() override {}
  void applicationWillEnterForeground() override {}
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>&) override {}
  void didFailToRegisterForRemoteNotificationsWithError(const std::string&) override {}
  void didReceiveRemoteNotification(const nlohmann::json&) override {}
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  void loginWithUser(const std::string&, const std::string&, const std::string&, LoginCompletion done) override {
    done(false, "No session coordinator");
  }
  bool isLoggedIn() const override { return false; }
  std::shared_ptr<ApplicationListModel> applicationList() const override { return nullptr; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return nullptr; }
  std::shared_ptr<UserModel> userModel() const override { return nullptr; }
  std::shared_ptr<Configuration> configuration() const override { return nullptr; }
  bool isShared() const override;
  bool isEnrolled() const override;
  bool showTeacherView() const override;
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override;
  std::vector<brenvoldkit::Course> teacherCourses() const override;
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>&) override {}
};

}  // namespace brenvold
