// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/ShortcutItem.h"

namespace platform::ui {

class Application;
class Window;

/// What the application was launched for.
struct LaunchOptions {
  nlohmann::json remoteNotification;  // the push payload; null when none
  nlohmann::json localNotification;   // null when none
  std::optional<ShortcutItem> shortcutItem;
  std::optional<std::string> url;
};

struct UserActivity {
  static constexpr const char* browsingWeb = "BrowsingWeb";
  std::string activityType;
  std::optional<std::string> webpageURL;
};

/// The application's delegate; every callback defaults to doing nothing (completions are called).
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  virtual void applicationDidReceiveMemoryWarning(Application&) {}
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                           const std::vector<std::uint8_t>& token) {
    (void)token;
  }
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& error) {
    (void)error;
  }
  /// The answer to `registerUserNotificationSettings`.
  virtual void applicationDidRegisterUserNotificationSettings(Application&, unsigned types) { (void)types; }
  virtual void applicationDidReceiveRemoteNotification(Application&, const nlohmann::json& payload) { (void)payload; }
  virtual void applicationDidReceiveLocalNotification(Application&, const nlohmann::json& notification) {
    (void)notification;
  }
  virtual void applicationHandleActionWithIdentifierForRemoteNotification(
      Application&, const std::string& identifier, const nlohmann::json& payload,
      // NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps it
      std::function<void()> completion) {
    (void)identifier;
    (void)payload;
    if (completion) completion();
  }
  virtual void applicationPerformActionForShortcutItem(
      Application&, const ShortcutItem& item,
      // NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps it
      std::function<void(bool succeeded)> completion) {
    (void)item;
    if (completion) completion(false);
  }
  virtual bool applicationOpenUrl(Application&, const std::string& url, const nlohmann::json& options) {
    (void)url;
    (void)options;
    return false;
  }
  virtual bool applicationContinueUserActivity(Application&, const UserActivity& activity) {
    (void)activity;
    return false;
  }
};

/// The application object: state, key window, badge, URL opening, quick actions and push
/// registration. What the phone's system would do is played by the `launch`, `enter…` and
/// `deliver…` calls (the program's main, the demo and tests call them); what the application asks
/// of the system is recorded.
///
/// Delegate callbacks come first, then the matching notification on the default centre
/// (`didBecomeActiveNotification` …).
class Application : public std::enable_shared_from_this<Application> {
 public:
  enum class State { active, inactive, background };

  static constexpr const char* didFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
  static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
  static constexpr const char* willResignActiveNotification = "ApplicationWillResignActiveNotification";
  static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
  static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
  static constexpr const char* willTerminateNotification = "ApplicationWillTerminateNotification";
  /// Posted before the status bar turns with the device.
  static constexpr const char* willChangeStatusBarFrameNotification = "ApplicationWillChangeStatusBarFrameNotification";
  /// How long the status bar takes to turn, in seconds.
  static constexpr double statusBarOrientationAnimationDuration = 0.3;
  static constexpr const char* didReceiveMemoryWarningNotification = "ApplicationDidReceiveMemoryWarningNotification";

  /// The address of the application's own page in the system settings; the system always opens it.
  static constexpr const char* openSettingsURLString = "app-settings:";

  Application() = default;
  virtual ~Application() = default;

  static Application& shared();
  /// Installs the process's application object (a subclass, for the application's own class).
  static void setShared(std::shared_ptr<Application> application);
  /// A fresh application object (no delegate, no windows, nothing recorded).
  static void resetForTesting();

  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  State applicationState() const { return state_; }
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int badge) { badge_ = badge; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivity_ = visible; }
  const std::vector<ShortcutItem>& shortcutItems() const { return shortcutItems_; }
  void setShortcutItems(std::vector<ShortcutItem> items) { shortcutItems_ = std::move(items); }

  /// True when an installed application handles the URL's scheme (see `registerOpenableScheme`).
  virtual bool canOpenURL(const std::string& url) const;
  /// Records the URL; the completion (on the main run loop) says whether it could be opened. An
  /// install link ("itms-services") shows the system's install prompt, which the stand-in accepts:
  /// the application resigns active and becomes active again on the next pass of the main loop.
  void open(const std::string& url, const nlohmann::json& options = {},
            std::function<void(bool success)> completion = {});
  /// Schemes the system can open ("https", "itms-services" …), compared without case.
  void registerOpenableScheme(const std::string& scheme);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  void registerForRemoteNotifications() { ++remoteRegistrations_; }
  /// Records the notification types (badge, sound, alert as in AuthorizationOptions); the
  /// delegate hears `applicationDidRegisterUserNotificationSettings` on the main run loop.
  void registerUserNotificationSettings(unsigned types);
  unsigned registeredUserNotificationTypes() const { return notificationTypes_; }
  int remoteNotificationRegistrationCount() const { return remoteRegistrations_; }

  // The system's part
  /// Launch: did-finish-launching, did-become-active, then the launch's shortcut item or URL.
  void launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = {});
  void resignActive();
  void becomeActive();
  /// Will-resign-active then did-enter-background.
  void enterBackground();
  /// Will-enter-foreground then did-become-active.
  void enterForeground();
  void terminate();
  /// The delegate, the notification, then every loaded controller of the key window.
  void receiveMemoryWarning();
  void deliverDeviceToken(const std::vector<std::uint8_t>& token);
  void deliverRegistrationError(const std::string& error);
  void deliverRemoteNotification(const nlohmann::json& payload);
  void deliverLocalNotification(const nlohmann::json& notification);
  void deliverRemoteNotificationAction(const std::string& identifier, const nlohmann::json& payload,
                                       std::function<void()> completion);
  void deliverShortcutItem(const ShortcutItem& item, std::function<void(bool)> completion = {});
  bool deliverUrl(const std::string& url, const nlohmann::json& options = {});
  bool deliverUserActivity(const UserActivity& activity);

 private:
  void post(const char* name);

  std::shared_ptr<ApplicationDelegate> delegate_;
  State state_ = State::inactive;
  std::weak_ptr<Window> keyWindow_;
  int badge_ = 0;
  bool networkActivity_ = false;
  std::vector<ShortcutItem> shortcutItems_;
  std::set<std::string> schemes_{"app-settings"};
  std::vector<std::string> openedUrls_;
  int remoteRegistrations_ = 0;
  unsigned notificationTypes_ = 0;
};

}  // namespace platform::ui
