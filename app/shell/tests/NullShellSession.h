// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/session/ShellSession.h"
#include "kit/accounts/UserInfoWrapper.h"

namespace brenvold {

/// A shell session without a coordinator behind it: every answer is "no session" and every
/// forwarded event is dropped.
class NullShellSession : public ShellSession {
 public:
  // The event handlers and logout keep no state, so they can be called in any order and any number
  // of times without changing what the queries below answer.
  void registerAPN() override {}
  void applicationWillResignActive() override {}
  void applicationDidBecomeActive() override {}
  void applicationWillEnterForeground() override {}
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>&) override {}
  void didFailToRegisterForRemoteNotificationsWithError(const std::string&) override {}
  void didReceiveRemoteNotification(const nlohmann::json&) override {}
  void didReceiveLocalNotification(const nlohmann::json&) override {}
  void logout() override {}
  bool isLoggedIn() const override { return false; }
  // Returns a null pointer rather than an empty list, so a caller has to test it before
  // dereferencing; the same holds for the other pointer getters.
  std::shared_ptr<ApplicationListModel> applicationList() const override { return nullptr; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return nullptr; }
  std::shared_ptr<UserModel> userModel() const override { return nullptr; }
  std::shared_ptr<Configuration> configuration() const override { return nullptr; }
  // A constant, not derived from configuration(): a subclass that overrides only configuration()
  // still reports an unshared, unenrolled device.
  bool isShared() const override { return false; }
  bool isEnrolled() const override { return false; }
  bool showTeacherView() const override { return false; }
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization() const override { return nullptr; }
  // The list is ignored and nothing is returned or thrown, so the caller can't tell that no
  // install was begun.
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>&) override {}
};

}  // namespace brenvold
