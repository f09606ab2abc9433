// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/session/ApplicationDelegate.h"
#include "platform/foundation/URLComponents.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UserNotificationCenter.h"
#include "platform/ui/Window.h"

namespace brenvold {

class AppSettings;
class ShellSession;
class ShortcutItemHelper;

/// The application's delegate: the launch sequence, the way back to the login screen, and the
/// forwarding of lifecycle, push, quick-action and link events. It keeps no session state.
class AppDelegate : public platform::ui::ApplicationDelegate,
                    public platform::ui::UserNotificationCenterDelegate,
                    public brenvold::ApplicationDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  /// The info-dictionary key of the host whose links are invitations.
  static constexpr const char* kInvitationHostKey = "BrenvoldInvitationHost";

  AppDelegate();

  /// The session the delegate forwards to and the installation's settings; the program hands
  /// both in before launch (the coordinator is made after its delegate).
  void setSession(std::shared_ptr<ShellSession> session, std::shared_ptr<AppSettings> settings);

  /// The window of the main interface (set before launch); its root is the navigation controller.
  const std::shared_ptr<platform::ui::Window>& window() const { return window_; }
  void setWindow(std::shared_ptr<platform::ui::Window> window) { window_ = std::move(window); }
  const std::shared_ptr<platform::ui::NavigationController>& viewController() const { return viewController_; }
  const std::shared_ptr<ShortcutItemHelper>& shortcutItemHelper() const { return shortcutItemHelper_; }
  /// Only https links of this host (plain http only for a loopback host) are invitations.
  const std::optional<std::string>& invitationHost() const { return invitationHost_; }
  void setInvitationHost(std::optional<std::string> host) { invitationHost_ = std::move(host); }

  // Platform callbacks
  bool applicationDidFinishLaunchingWithOptions(platform::ui::Application& application,
                                                const platform::ui::LaunchOptions& options) override;
  void applicationWillResignActive(platform::ui::Application& application) override;
  void applicationDidBecomeActive(platform::ui::Application& application) override;
  void applicationWillTerminate(platform::ui::Application& application) override;
  void applicationDidEnterBackground(platform::ui::Application& application) override;
  void applicationWillEnterForeground(platform::ui::Application& application) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::ui::Application& application,
                                                                   const std::vector<std::uint8_t>& token) override;
  void applicationDidFailToRegisterForRemoteNotificationsWithError(platform::ui::Application& application,
                                                                   const std::string& error) override;
  void applicationDidReceiveRemoteNotification(platform::ui::Application& application,
                                               const nlohmann::json& payload) override;
  void applicationDidReceiveLocalNotification(platform::ui::Application& application,
                                              const nlohmann::json& notification) override;
  void applicationHandleActionWithIdentifierForRemoteNotification(platform::ui::Application& application,
                                                                  const std::string& identifier,
                                                                  const nlohmann::json& payload,
                                                                  std::function<void()> completion) override;
  void applicationPerformActionForShortcutItem(platform::ui::Application& application,
                                               const platform::ui::ShortcutItem& item,
                                               std::function<void(bool succeeded)> completion) override;
  bool applicationOpenUrl(platform::ui::Application& application, const std::string& url,
                          const nlohmann::json& options) override;
  bool applicationContinueUserActivity(platform::ui::Application& application,
                                       const platform::ui::UserActivity& activity) override;
  /// The platform's answer to the notification settings the session registered: asks for
  /// authorisation, then registers for remote notifications when it is granted.
  void applicationDidRegisterUserNotificationSettings(platform::ui::Application& application, unsigned types) override;

  unsigned willPresent(platform::ui::UserNotificationCenter& center,
                       const platform::ui::NotificationRequest& request) override;

  // brenvold::ApplicationDelegate
  void reloadControllerAnimated(bool animated) override;
  void popToRootViewControllerAnimated(bool animated) override;

  /// The last controller of the key window's presentation chain.
  std::shared_ptr<platform::ui::ViewController> getPresentedViewController() const;
  /// Publishes the home-screen quick actions.
  void createShortcutItems();

 private:
  bool isInvitationLink(const platform::URLComponents& components) const;

  std::shared_ptr<ShellSession> session_;
  std::shared_ptr<AppSettings> settings_;
  std::shared_ptr<platform::ui::Window> window_;
  std::shared_ptr<platform::ui::NavigationController> viewController_;
  std::shared_ptr<ShortcutItemHelper> shortcutItemHelper_;
  std::optional<std::string> invitationHost_;
};

}  // namespace brenvold
