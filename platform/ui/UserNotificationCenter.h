// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::ui {

/// Authorisation options, combined with |.
namespace AuthorizationOptions {
inline constexpr unsigned badge = 1, sound = 2, alert = 4;
}

struct NotificationContent {
  std::string title;
  std::string body;
  bool defaultSound = false;
  std::optional<int> badge;
  nlohmann::json userInfo;
};

struct NotificationRequest {
  std::string identifier;
  NotificationContent content;
  /// A time-interval trigger in seconds; none = deliver at once.
  std::optional<double> timeInterval;
  bool repeats = false;
};

class UserNotificationCenter;

class UserNotificationCenterDelegate {
 public:
  virtual ~UserNotificationCenterDelegate() = default;
  /// How to show a notification arriving while the application is in front (options as above).
  virtual unsigned willPresent(UserNotificationCenter&, const NotificationRequest&) { return 0; }
};

/// Local notifications. Requests are recorded; the user's answer to the authorisation request is
/// played by `setAuthorizationAnswer`. A request with a time-interval trigger arrives when the main
/// run loop's clock has moved on by that interval (and it is still pending); `deliver` plays an
/// arrival at any time.
class UserNotificationCenter {
 public:
  using AuthorizationReply = std::function<void(bool granted, std::optional<std::string> error)>;

  static UserNotificationCenter& current();
  static void resetForTesting();

  std::shared_ptr<UserNotificationCenterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) { delegate_ = std::move(delegate); }

  enum class AuthorizationStatus { notDetermined, denied, authorized };

  /// The reply comes later on the main run loop with the answer set for the user (default: yes).
  void requestAuthorization(unsigned options, AuthorizationReply reply);
  unsigned requestedAuthorizationOptions() const { return requestedOptions_; }
  /// What the user answers when asked (and, once asked, what the settings say).
  void setAuthorizationAnswer(bool granted);
  /// The notification settings: not determined until the user was asked.
  AuthorizationStatus authorizationStatus() const { return status_; }

  /// Adds (or replaces, by identifier) a pending request; the completion runs on the main run loop.
  void add(NotificationRequest request, std::function<void(std::optional<std::string> error)> completion = {});
  void removeAllPendingNotificationRequests();
  void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
  const std::vector<NotificationRequest>& pendingNotificationRequests() const { return pending_; }

  /// The pending request `identifier` arrives: it leaves the pending list (unless it repeats) and
  /// the delegate says how to show it. nullopt when there is no such request, and when the user
  /// refused notifications (then it arrives nowhere and is not recorded).
  std::optional<unsigned> deliver(const std::string& identifier);
  /// The requests that arrived, in order.
  const std::vector<NotificationRequest>& deliveredNotifications() const { return delivered_; }

 private:
  void deliverSerial(unsigned long serial);
  void erasePendingAt(std::size_t index);

  std::weak_ptr<UserNotificationCenterDelegate> delegate_;
  unsigned requestedOptions_ = 0;
  bool answer_ = true;
  AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
  std::vector<NotificationRequest> pending_;
  /// The serial of each pending request, in the same order: a timer fires only for its own request.
  std::vector<unsigned long> serials_;
  std::vector<NotificationRequest> delivered_;
};

}  // namespace platform::ui
