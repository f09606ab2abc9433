// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brenvold {

class AppSettings;
class ApplicationDelegate;
class UserSession;

/// The coordinator's push part: the device's token, the registration for remote notifications, and
/// the payloads that arrive (a banner while active, the "COMMAND" while signed in, an app-list
/// reload), which go to the user whose session runs then. Main thread only.
class PushRouter {
 public:
  /// Push payload key and its command values.
  static constexpr const char* kCommandKey = "COMMAND";
  static constexpr const char* kStateCompliant = "STATE_COMPLIANT";
  static constexpr const char* kStateNonCompliant = "STATE_NON_COMPLIANT";
  static constexpr const char* kStateWithdrawn = "STATE_WITHDRAWN";

  /// `user` answers the user whose session runs now; a withdrawal goes to `settings` and back to
  /// the login screen through `delegate`.
  PushRouter(std::function<std::shared_ptr<UserSession>()> user, std::shared_ptr<AppSettings> settings,
             std::weak_ptr<ApplicationDelegate> delegate);
  ~PushRouter();
  PushRouter(const PushRouter&) = delete;
  PushRouter& operator=(const PushRouter&) = delete;

  /// The push token in lower-case hexadecimal; none before registration and after a failure.
  const std::optional<std::string>& apnToken() const { return apnToken_; }

  void registerAPN();
  void setApnToken(const std::optional<std::string>& token);
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
  /// Banner (while active), then the payload's "COMMAND" while logged in, then an app-list reload.
  void didReceiveRemoteNotification(const nlohmann::json& payload);
  /// The banner text of a payload: "aps"/"alert" (text, or "loc-key" with "loc-args", or "body"),
  /// else the localized "Notification". Only keys of the string tables are formatted.
  static std::string notificationMessage(const nlohmann::json& payload);

 private:
  void handleCommand(const nlohmann::json& payload);

  std::function<std::shared_ptr<UserSession>()> user_;
  std::shared_ptr<AppSettings> settings_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  std::optional<std::string> apnToken_;
};

}  // namespace brenvold
