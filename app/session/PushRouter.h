// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brenvold {

class AppSettings;
class ApplicationListModel;
class LoginChain;
class ModernDataManager;
class RegisterPushDeviceWithInstalledAppsHandler;
class SessionModels;

/// The coordinator's push part: the device token, the registration for remote notifications, the
/// registration of the installed apps on servers without extended push subscription, and the
/// payloads that arrive (a banner while active, the "COMMAND" while signed in, an app-list reload).
/// Main thread only.
class PushRouter {
 public:
  /// Push payload key and its command values.
  static constexpr const char* kCommandKey = "COMMAND";
  static constexpr const char* kStateCompliant = "STATE_COMPLIANT";
  static constexpr const char* kStateNonCompliant = "STATE_NON_COMPLIANT";
  static constexpr const char* kStateWithdrawn = "STATE_WITHDRAWN";

  /// `chain` says whether a user is signed in, `models` are that user's; the token goes to
  /// `newer`, a withdrawal to `settings`.
  PushRouter(std::shared_ptr<const LoginChain> chain, std::shared_ptr<SessionModels> models,
             std::shared_ptr<ModernDataManager> newer, std::shared_ptr<AppSettings> settings);
  ~PushRouter();
  PushRouter(const PushRouter&) = delete;
  PushRouter& operator=(const PushRouter&) = delete;

  /// The push token in lower-case hexadecimal; none before registration and after a failure.
  const std::optional<std::string>& apnToken() const { return apnToken_; }
  const std::shared_ptr<RegisterPushDeviceWithInstalledAppsHandler>& registerPushDeviceHandler() const {
    return registerPushDeviceHandler_;
  }

  void registerAPN();
  void setApnToken(const std::optional<std::string>& token);
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
  /// Banner (while active), then the payload's "COMMAND" while logged in, then an app-list reload.
  void didReceiveRemoteNotification(const nlohmann::json& payload);
  /// The banner text of a payload: "aps"/"alert" (text, or "loc-key" with "loc-args", or "body"),
  /// else the localized "Notification". Only keys of the string tables are formatted.
  static std::string notificationMessage(const nlohmann::json& payload);

  /// Registers the device with the installed apps of `list` and the badge, when there is a token
  /// (servers without extended push subscription).
  void registerInstalledApps(const ApplicationListModel& list, int badge);
  /// Cancels and drops the registration handler (with the other loaders).
  void releaseHandler();

 private:
  void handleCommand(const nlohmann::json& payload);

  std::shared_ptr<const LoginChain> chain_;
  std::shared_ptr<SessionModels> models_;
  std::shared_ptr<ModernDataManager> newer_;
  std::shared_ptr<AppSettings> settings_;
  std::optional<std::string> apnToken_;
  std::shared_ptr<RegisterPushDeviceWithInstalledAppsHandler> registerPushDeviceHandler_;
};

}  // namespace brenvold
