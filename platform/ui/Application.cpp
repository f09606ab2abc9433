// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

// Holds the one shared application and moves it between active, inactive and background, telling
// the delegate of each change before the matching notification goes out. Activating, resigning and
// going to or from the background first check the current state, so a repeated call does nothing.
// Incoming events go straight to the delegate, with a fixed answer where a caller waits for one
// and there is no delegate. Answers to open() and to the notification settings are posted to the
// main run loop, so they arrive after the call has returned.
std::shared_ptr<Application>& sharedSlot() {
  static auto instance = std::make_shared<Application>();
  return instance;
}

std::string lowercase(std::string text) {
  // Taken as unsigned char, because tolower is undefined for the negative values a plain char can
  // have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

/// The URL's scheme, lower-cased; empty when the text has none.
std::string schemeOf(const std::string& url) {
  // "Tel:123" gives "tel"; ":x", "a b:c" and a text without a colon give nothing.
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return lowercase(url.substr(0, colon));
}

void notifyMemoryWarning(const std::shared_ptr<ViewController>& vc) {
  if (!vc) return;
  if (vc->isViewLoaded()) vc->didReceiveMemoryWarning();
  // Goes through a copy, since a screen may change its children while it handles the warning.
  for (const auto& child : std::vector(vc->childViewControllers())) notifyMemoryWarning(child);
  // Only the root of a containment follows the presented screen, so that it is not visited again
  // for every child.
  if (vc->rootOfContainment() == vc) notifyMemoryWarning(vc->presentedViewController());
}

}  // namespace

Application& Application::shared() { return *sharedSlot(); }

void Application::setShared(std::shared_ptr<Application> application) {
  // A null pointer is ignored, because shared() dereferences the slot without a check.
  if (application) sharedSlot() = std::move(application);
}

void Application::resetForTesting() { sharedSlot() = std::make_shared<Application>(); }

void Application::post(const char* name) { NotificationCenter::defaultCenter().post(name, this); }

bool Application::canOpenURL(const std::string& url) const {
  auto scheme = schemeOf(url);
  // Both sides are lower-cased, here by schemeOf() and in the set by registerOpenableScheme(), so
  // letter case does not matter.
  return !scheme.empty() && schemes_.count(scheme) > 0;
}

void Application::open(const std::string& url, const nlohmann::json& options,
                       std::function<void(bool success)> completion) {
  (void)options;
  // Recorded before the check, so URLs that cannot be opened are in the list too.
  openedUrls_.push_back(url);
  bool success = canOpenURL(url);
  // An install link brings up the system's install prompt over the application; the stand-in's
  // user accepts it, and the application is active again on the next pass of the main loop.
  if (success && schemeOf(url) == "itms-services" && state_ == State::active) {
    resignActive();
    // Weak, as the shared application may be replaced before the loop gets to this block.
    std::weak_ptr<Application> weak = weak_from_this();
    RunLoop::main().post([weak] {
      if (auto self = weak.lock()) self->becomeActive();
    });
  }
  // Posted after the block that makes the application active again, and also when the URL could
  // not be opened, with false.
  if (completion) RunLoop::main().post([completion = std::move(completion), success] { completion(success); });
}

void Application::registerUserNotificationSettings(unsigned types) {
  notificationTypes_ = types;
  // The delegate is held weakly, so one released before the loop runs gets no call.
  RunLoop::main().post([delegate = std::weak_ptr<ApplicationDelegate>(delegate_), types] {
    if (auto answered = delegate.lock()) answered->applicationDidRegisterUserNotificationSettings(shared(), types);
  });
}

void Application::registerOpenableScheme(const std::string& scheme) { schemes_.insert(lowercase(scheme)); }

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options) {
  delegate_ = std::move(delegate);
  // Set even on a second launch; if the state were still active, becomeActive() would return at
  // its check.
  state_ = State::inactive;
  bool handle = delegate_ ? delegate_->applicationDidFinishLaunchingWithOptions(*this, options) : true;
  post(didFinishLaunchingNotification);
  becomeActive();
  // A delegate that returns false from launching has dealt with the shortcut or URL itself, so
  // neither is delivered a second time.
  if (!handle) return;
  if (options.shortcutItem) deliverShortcutItem(*options.shortcutItem);
  if (options.url) deliverUrl(*options.url);
}

void Application::resignActive() {
  if (state_ != State::active) return;
  // The delegate and the observers still see the active state here; it changes only after both
  // have heard.
  if (delegate_) delegate_->applicationWillResignActive(*this);
  post(willResignActiveNotification);
  state_ = State::inactive;
}

void Application::becomeActive() {
  if (state_ == State::active) return;
  // Set before the calls, unlike in resignActive(), so the delegate already finds the application
  // active.
  state_ = State::active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(didBecomeActiveNotification);
}

void Application::enterBackground() {
  if (state_ == State::background) return;
  // An active application passes through inactive and sends those events first; for an inactive
  // one this does nothing.
  resignActive();
  state_ = State::background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(didEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != State::background) return;
  // Inactive while the delegate and observers hear of the return; becomeActive() then completes
  // it.
  state_ = State::inactive;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  post(willEnterForegroundNotification);
  becomeActive();
}

void Application::terminate() {
  if (delegate_) delegate_->applicationWillTerminate(*this);
  post(willTerminateNotification);
}

void Application::receiveMemoryWarning() {
  if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
  post(didReceiveMemoryWarningNotification);
  // The screens come last, after the delegate and the observers, and only those of the key window.
  if (auto window = keyWindow()) notifyMemoryWarning(window->rootViewController());
}

void Application::deliverDeviceToken(const std::vector<std::uint8_t>& token) {
  if (delegate_) delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::deliverRegistrationError(const std::string& error) {
  if (delegate_) delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::deliverRemoteNotification(const nlohmann::json& payload) {
  if (delegate_) delegate_->applicationDidReceiveRemoteNotification(*this, payload);
}

void Application::deliverLocalNotification(const nlohmann::json& notification) {
  if (delegate_) delegate_->applicationDidReceiveLocalNotification(*this, notification);
}

void Application::deliverRemoteNotificationAction(const std::string& identifier, const nlohmann::json& payload,
                                                  std::function<void()> completion) {
  // With a delegate, calling the completion is the delegate's task; without one it is called here,
  // so the caller is not left waiting.
  if (delegate_) {
    delegate_->applicationHandleActionWithIdentifierForRemoteNotification(*this, identifier, payload,
                                                                          std::move(completion));
  } else if (completion) {
    completion();
  }
}

void Application::deliverShortcutItem(const ShortcutItem& item, std::function<void(bool)> completion) {
  // An empty function throws when called, so a missing completion becomes one that does nothing
  // and neither branch needs a check.
  if (!completion) completion = [](bool) {};
  if (delegate_)
    delegate_->applicationPerformActionForShortcutItem(*this, item, std::move(completion));
  else
    completion(false);
}

bool Application::deliverUrl(const std::string& url, const nlohmann::json& options) {
  // Without a delegate nobody can take the URL, and the answer is false.
  return delegate_ && delegate_->applicationOpenUrl(*this, url, options);
}

bool Application::deliverUserActivity(const UserActivity& activity) {
  return delegate_ && delegate_->applicationContinueUserActivity(*this, activity);
}

}  // namespace platform::ui
