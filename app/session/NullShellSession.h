// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/session/ShellSession.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "kit/education/Course.h"

namespace brenvold {

/// The shell's session while no coordinator is installed: every answer is "no session" and every
/// forwarded event is dropped.
class NullShellSession : public ShellSession {
 public:
  /// No coordinator: a session that nothing ends.
  UserLifetime::Token sessionToken() const override { return {}; }
  void registerAPN() override {}
  void applicationWillResignActive() override {}
  void applicationDidBecomeActive() override {}
  void applicationWillEnterForeground() override {}
  // The token is not kept, so a session installed afterwards cannot get it from this object.
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>&) override {}
  void didFailToRegisterForRemoteNotificationsWithError(const std::string&) override {}
  void didReceiveRemoteNotification(const nlohmann::json&) override {}
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  void logout() override {}
  // Fits the null currentAuthorization() below: nobody is signed in, and there is no user
  // information to read.
  bool isLoggedIn() const override { return false; }
  // The models and the configuration are null, so callers test them before use.
  std::shared_ptr<ApplicationListModel> applicationList() const override { return nullptr; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return nullptr; }
  std::shared_ptr<UserModel> userModel() const override { return nullptr; }
  std::shared_ptr<Configuration> configuration() const override { return nullptr; }
  // False here means only that there is no session to ask. It says nothing about the device
  // itself.
  bool isShared() const override { return false; }
  bool isEnrolled() const override { return false; }
  bool showTeacherView() const override { return false; }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override { return nullptr; }
  // An empty list, so a loop over the courses runs zero times and needs no check.
  std::vector<brenvoldkit::Course> teacherCourses() const override { return {}; }
  // The versions are not held on to, and nothing reports back that no installation was started.
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>&) override {}
};

}  // namespace brenvold
