// SPDX-License-Identifier: Apache-2.0
#include "app/shell/AppDelegate.h"

#include <chrono>
#include <cstdio>

#include "app/login/DataCollectionViewController.h"
#include "app/login/InvitationLinkScreen.h"
#include "app/session/AppSettings.h"
#include "app/session/ShellSession.h"
#include "app/shell/BrenvoldStoryboards.h"
#include "app/shell/ShortcutItemHelper.h"
#include "app/support/MainQueue.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TransportSecurity.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {
namespace {

// Connects the platform's callbacks to one ShellSession and decides when the user is taken back to
// the login screen. setSession has to run before launch, because the callbacks use session_ and
// settings_ directly. Launch makes the quick-action helper, takes the navigation controller from
// the window and then calls reloadControllerAnimated. Activation with a pending reset and accepted
// invitation links use that same method, so logout, reset, dismissal and the new login screen
// happen in one fixed order.
constexpr const char* kDelegateLog = "AppDelegate";
constexpr std::size_t kLoggedPayloadBytes = 160;

void logState(const char* callback, const platform::ui::Application& application) {
  platform::Log::info(kDelegateLog, std::string(callback) + ": AppStatus (" +
                                        std::to_string(static_cast<int>(application.applicationState())) + ")");
}

/// A notification's payload comes from outside and may carry tokens: only its start, redacted, and
/// only in the debug log.
void logPayload(const std::string& what, const nlohmann::json& payload) {
  platform::Log::debug(kDelegateLog, [&] {
    // The replace handler turns invalid UTF-8 into U+FFFD; with the default strict handler dump
    // would throw, and logging could stop a notification from reaching the session. The lambda
    // borrows its arguments by reference, so it has to run before logPayload returns.
    const auto text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return what + ": " + platform::LogRedaction::redactedExcerpt(text, kLoggedPayloadBytes);
  });
}

// Used both for the authorisation request and as the answer in willPresent, so what is asked for
// and what is shown in the foreground stay the same.
constexpr unsigned kBadgeSoundAlert = platform::ui::AuthorizationOptions::badge |
                                      platform::ui::AuthorizationOptions::sound |
                                      platform::ui::AuthorizationOptions::alert;

}  // namespace

// Without an entry in the info dictionary there is no host, and isInvitationLink refuses every
// link until setInvitationHost supplies one.
AppDelegate::AppDelegate() : invitationHost_(platform::Bundle::main().objectForInfoDictionaryKey(kInvitationHostKey)) {}

void AppDelegate::setSession(std::shared_ptr<ShellSession> session, std::shared_ptr<AppSettings> settings) {
  session_ = std::move(session);
  settings_ = std::move(settings);
}

// shortcutItemHelper_ and viewController_ have to be set before the final
// reloadControllerAnimated, which hands the helper to the login screen and puts that screen into
// the navigation controller. A reset that is already pending is carried out by the same call.
bool AppDelegate::applicationDidFinishLaunchingWithOptions(platform::ui::Application& application,
                                                           const platform::ui::LaunchOptions& options) {
  const auto& remote = options.remoteNotification;
  const auto& local = options.localNotification;
  // shared_from_this needs a shared_ptr that already owns the delegate, otherwise it throws
  // std::bad_weak_ptr. In the constructor no such owner exists yet, so this cannot move there.
  platform::ui::UserNotificationCenter::current().setDelegate(
      std::static_pointer_cast<platform::ui::UserNotificationCenterDelegate>(shared_from_this()));
  if (!remote.is_null()) logPayload("remoteNotification", remote);
  if (!local.is_null()) logPayload("localNotification", local);
  if (!remote.is_null() || !local.is_null()) {
    // The badge ends where it began, for example 3, 0, 3. On iOS setting it to 0 also removes the
    // app's delivered notifications, so the pass through zero is not redundant.
    const int badge = application.applicationIconBadgeNumber();
    application.setApplicationIconBadgeNumber(0);
    application.setApplicationIconBadgeNumber(badge);
  }

  session_->registerAPN();

  createShortcutItems();
  shortcutItemHelper_ = std::make_shared<ShortcutItemHelper>(session_);
  // Stored, not performed: at launch there is no main container to carry the action out. The
  // helper keeps the item and goes on to the login screen.
  if (options.shortcutItem) shortcutItemHelper_->setShortcutItem(options.shortcutItem);

  // A root of another type gives nullptr here, and later reloads and pops then leave the
  // navigation stack alone.
  if (window_)
    viewController_ = std::dynamic_pointer_cast<platform::ui::NavigationController>(window_->rootViewController());

  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  char seconds[64];
  // "%f" writes six decimals, so ten digits of seconds take 10 + 1 + 6 characters and the
  // terminator, 18 of the 64 bytes.
  std::snprintf(seconds, sizeof seconds, "%f", now);
  platform::Log::info(kDelegateLog, std::string("Launched at ") + seconds + " seconds since 1970");
  platform::Log::info(kDelegateLog, settings_->settingsString());

  reloadControllerAnimated(false);
  return true;
}

void AppDelegate::applicationWillResignActive(platform::ui::Application& application) {
  logState("applicationWillResignActive", application);
  session_->applicationWillResignActive();
}

void AppDelegate::applicationDidBecomeActive(platform::ui::Application& application) {
  logState("applicationDidBecomeActive", application);
  session_->applicationDidBecomeActive();
  // reloadControllerAnimated switches the flag off again, so one reset request causes one reload
  // and not one at each activation.
  if (settings_->resetContent()) reloadControllerAnimated(false);
}

void AppDelegate::applicationWillTerminate(platform::ui::Application& application) {
  logState("applicationWillTerminate", application);
}

void AppDelegate::applicationDidEnterBackground(platform::ui::Application& application) {
  logState("applicationDidEnterBackground", application);
  if (window_) window_->endEditing(true);
  settings_->defaults().synchronize();
}

void AppDelegate::applicationWillEnterForeground(platform::ui::Application& application) {
  logState("applicationWillEnterForeground", application);
  // Comes before the session's handler, so that settings changed outside the app in the meantime
  // are in place when the session resumes.
  settings_->defaults().synchronize();
  session_->applicationWillEnterForeground();
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::ui::Application&,
                                                                              const std::vector<std::uint8_t>& token) {
  session_->didRegisterForRemoteNotificationsWithDeviceToken(token);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(platform::ui::Application&,
                                                                              const std::string& error) {
  session_->didFailToRegisterForRemoteNotificationsWithError(error);
}

void AppDelegate::applicationDidReceiveRemoteNotification(platform::ui::Application& application,
                                                          const nlohmann::json& payload) {
  logState("didReceiveRemoteNotification", application);
  logPayload("didReceiveRemoteNotification", payload);
  session_->didReceiveRemoteNotification(payload);
}

void AppDelegate::applicationDidReceiveLocalNotification(platform::ui::Application& application,
                                                         const nlohmann::json& notification) {
  logState("didReceiveLocalNotification", application);
  logPayload("didReceiveLocalNotification", notification);
  session_->didReceiveLocalNotification(notification);
}

// The identifier of the chosen action is not used: each action reaches the session as an ordinary
// remote notification. The completion runs as soon as the session's handler returns; an empty one
// is skipped, since calling it would throw std::bad_function_call.
void AppDelegate::applicationHandleActionWithIdentifierForRemoteNotification(platform::ui::Application&,
                                                                             const std::string&,
                                                                             const nlohmann::json& payload,
                                                                             std::function<void()> completion) {
  session_->didReceiveRemoteNotification(payload);
  if (completion) completion();
}

void AppDelegate::applicationDidRegisterUserNotificationSettings(platform::ui::Application&, unsigned) {
  platform::ui::UserNotificationCenter::current().requestAuthorization(
      kBadgeSoundAlert, [](bool granted, const std::optional<std::string>& error) {
        // A refusal and an error end the same way: no remote registration is started from here.
        if (!granted || error) return;
        // The answer may arrive on another thread, while registration belongs on the main one. The
        // posted lambda captures nothing, so it does not depend on the delegate's lifetime.
        postToMain([] { platform::ui::Application::shared().registerForRemoteNotifications(); });
      });
}

// Asked for a notification that arrives while the app is in front; the options returned are the
// ways it is shown, whatever the request holds.
unsigned AppDelegate::willPresent(platform::ui::UserNotificationCenter&, const platform::ui::NotificationRequest&) {
  return kBadgeSoundAlert;
}

void AppDelegate::applicationPerformActionForShortcutItem(platform::ui::Application&,
                                                          const platform::ui::ShortcutItem& item,
                                                          std::function<void(bool succeeded)> completion) {
  if (shortcutItemHelper_) {
    // The item is stored first because performCurrentAction takes no argument and works on what
    // the helper holds.
    shortcutItemHelper_->setShortcutItem(item);
    shortcutItemHelper_->performCurrentAction();
  }
  if (completion) completion(true);
}

bool AppDelegate::applicationOpenUrl(platform::ui::Application&, const std::string& url, const nlohmann::json&) {
  const auto parsed = platform::URL::fromString(url);
  return parsed && parsed->host() && !parsed->host()->empty();
}

bool AppDelegate::isInvitationLink(const platform::URLComponents& components) const {
  // The whole host has to match: if "join.test" is configured, "a.join.test" is refused.
  if (!invitationHost_ || !components.host() || *components.host() != *invitationHost_) return false;
  const auto& scheme = components.scheme();
  if (scheme == "https") return true;
  return scheme == "http" && platform::TransportSecurity::isLoopbackHost(*components.host());
}

// All refusals come before reloadControllerAnimated, so a link that is turned down leaves the
// session and the visible screens as they were.
bool AppDelegate::applicationContinueUserActivity(platform::ui::Application&,
                                                  const platform::ui::UserActivity& activity) {
  if (activity.activityType != platform::ui::UserActivity::browsingWeb || !activity.webpageURL) return false;
  const auto components = platform::URLComponents::fromString(*activity.webpageURL);
  if (!components || !isInvitationLink(*components)) return false;

  auto storyboard = platform::ui::Storyboard::storyboardWithName("Invitation");
  auto screen = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
  auto invitation = std::dynamic_pointer_cast<InvitationLinkScreen>(screen);
  if (!invitation) {
    platform::Log::error(kDelegateLog, "No invitation screen in storyboard \"Invitation\"");
    return false;
  }
  // The new screen needs the link before it is asked for userUuid() below.
  invitation->setUrlComponents(*components);

  const auto authorization = session_->currentAuthorization();
  // True only if the uuid is there to be read, which makes the dereference in the next line valid.
  // It is read before the reload, which logs the user out.
  const bool signedIn = session_->isLoggedIn() && authorization && authorization->user && authorization->user->uuid;
  // An invitation for the user already signed in changes nothing; one for somebody else goes on
  // and ends the current session.
  if (signedIn && *authorization->user->uuid == invitation->userUuid()) return false;

  // While the data-collection notice is up (first launch), the login screen under it stays: the
  // invitation goes over the notice, and the login goes on once the notice is agreed to.
  if (!std::dynamic_pointer_cast<DataCollectionViewController>(getPresentedViewController())) {
    reloadControllerAnimated(false);
  }
  // Looked up afresh, since the reload may have dismissed the screen that was on top before.
  if (auto top = getPresentedViewController()) top->present(screen, false);
  return true;
}

// If the login scene cannot be loaded, the method stops after logout, reset and dismissal, and the
// navigation stack and the helper's container stay unchanged.
void AppDelegate::reloadControllerAnimated(bool) {
  // Back at the login screen nobody is signed in: a user still signed in leaves first, and with
  // the user's session its server session ends (before a reset forgets the device).
  session_->logout();
  if (settings_->resetContent()) {
    platform::Log::info(kDelegateLog, "reset content");
    settings_->clearKeychain();
    // Switched off only after the keychain is cleared, so a reset cut short before this line is
    // still requested.
    settings_->setResetContent(false);
  }
  // Everything shown over the old login screen goes with it, however many screens deep (an
  // invitation over the data-collection notice).
  if (auto key = platform::ui::Application::shared().keyWindow(); key && key->rootViewController()) {
    key->rootViewController()->dismiss(false);
  }

  auto storyboard = BrenvoldStoryboards::shared().login();
  auto login = storyboard ? storyboard->instantiateViewController("LoginViewController") : nullptr;
  if (!login) {
    platform::Log::error(kDelegateLog, "No scene \"LoginViewController\" in storyboard \"Login\"");
    return;
  }
  // The main container of the session that ended takes no more quick actions: one chosen from now
  // on waits for the next container.
  if (shortcutItemHelper_) shortcutItemHelper_->setMenuViewController(nullptr);
  // The login screen receives the same helper object, so a quick action stored earlier survives
  // the change of screens.
  if (auto holder = std::dynamic_pointer_cast<ShortcutItemHelperHolder>(login)) {
    holder->setShortcutItemHelper(shortcutItemHelper_);
  }
  // Replaces the whole stack with one screen, so no back step leads into the session that ended.
  if (viewController_) viewController_->setViewControllers({login}, true);
}

// Only unwinds the navigation stack; unlike reloadControllerAnimated it neither logs out nor
// dismisses presented screens.
void AppDelegate::popToRootViewControllerAnimated(bool animated) {
  if (viewController_) viewController_->popToRootViewController(animated);
}

// With an invitation over the notice over the root, the invitation is returned; with nothing
// presented, the root itself; without a key window or root, nullptr.
std::shared_ptr<platform::ui::ViewController> AppDelegate::getPresentedViewController() const {
  auto key = platform::ui::Application::shared().keyWindow();
  auto controller = key ? key->rootViewController() : nullptr;
  while (controller && controller->presentedViewController()) controller = controller->presentedViewController();
  return controller;
}

// The choice of items depends on whether a managed device key exists at the moment of the call, so
// a later change of the key shows only after another call.
void AppDelegate::createShortcutItems() {
  platform::ui::Application::shared().setShortcutItems(
      ShortcutItemHelper::publishedItems(settings_->managedDeviceKey().has_value()));
}

}  // namespace brenvold
