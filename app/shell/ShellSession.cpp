// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ShellSession.h"

#include <mutex>

#include "app/components/ShellConfiguration.h"
#include "app/olderclient/LoginHandler.h"
#include "app/session/DataManager.h"
#include "app/support/ViewControllerAdditions.h"

namespace brenvold {
namespace {

/// Answers one login of the coordinator, once.
class LoginAnswer : public LoginHandlerDelegate {
 public:
  explicit LoginAnswer(ShellSession::LoginCompletion done) : done_(std::move(done)) {}
  void loginSucceded() override { answer(true); }
  void loginFailedWithResponse(std::shared_ptr<URLConnection>) override { answer(false); }

 private:
  void answer(bool succeeded) {
    // The first result empties `done_`, so a later call from the coordinator stops here. A
    // completion that was empty from the start is simply never called.
    if (!done_) return;
    // Taken out of the member before it runs: an answer that comes in while the completion is
    // running then finds `done_` empty and cannot run it twice. The explicit null is needed
    // because a move alone need not leave the source empty.
    auto done = std::move(done_);
    done_ = nullptr;
    const auto coordinator = DataManager::instance();
    // The reason is read from the coordinator at the moment of the answer, not from the connection
    // passed to the delegate. It stays empty on success, and on a failure when there is no
    // coordinator to ask.
    done(succeeded, succeeded || !coordinator ? std::string() : coordinator->loginErrorMessage());
  }
  ShellSession::LoginCompletion done_;
};

/// The process's session coordinator, `DataManager`, as the shell asks it.
class CoordinatorSession : public ShellSession {
 public:
  void registerAPN() override {
    // The coordinator is fetched anew on each call and not kept, here and in the methods below, so
    // calls go to whatever instance exists at that moment. While there is none, the event is
    // dropped, not queued for later.
    if (auto c = DataManager::instance()) c->registerAPN();
  }
  void applicationWillResignActive() override {
    if (auto c = DataManager::instance()) c->applicationWillResignActive();
  }
  void applicationDidBecomeActive() override {
    if (auto c = DataManager::instance()) c->applicationDidBecomeActive();
  }
  void applicationWillEnterForeground() override {
    if (auto c = DataManager::instance()) c->applicationWillEnterForeground();
  }
  void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& token) override {
    if (auto c = DataManager::instance()) c->didRegisterForRemoteNotificationsWithDeviceToken(token);
  }
  void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override {
    if (auto c = DataManager::instance()) c->didFailToRegisterForRemoteNotificationsWithError(error);
  }
  void didReceiveRemoteNotification(const nlohmann::json& payload) override {
    if (auto c = DataManager::instance()) c->didReceiveRemoteNotification(payload);
  }
  void didReceiveLocalNotification(const nlohmann::json& notification) override {
    if (auto c = DataManager::instance()) c->didReceiveLocalNotification(notification);
  }
  void loginWithUser(const std::string& user, const std::string& password, const std::string& serverUrl,
                     LoginCompletion done) override {
    auto c = DataManager::instance();
    // Without a coordinator the base class's version takes the call and the completion with it; no
    // `LoginAnswer` is made.
    if (!c) return ShellSession::loginWithUser(user, password, serverUrl, std::move(done));
    // Shared because it is handed to the coordinator and still needed here after the call. If the
    // coordinator has already answered it and then returns false, the second answer finds `done_`
    // empty and does nothing.
    auto answer = std::make_shared<LoginAnswer>(std::move(done));
    // The coordinator holds its login delegate; a login it refuses to start is answered here.
    if (!c->loginWithUser(user, password, serverUrl, answer)) answer->loginFailedWithResponse(nullptr);
  }
  bool isLoggedIn() const override {
    auto c = DataManager::instance();
    // No coordinator reads the same as nobody logged in.
    return c && c->isLoggedIn();
  }
  std::shared_ptr<ApplicationListModel> applicationList() const override {
    auto c = DataManager::instance();
    // Null stands for no coordinator as well as for whatever null the coordinator itself returns,
    // so callers must check before use.
    return c ? c->applicationList() : nullptr;
  }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override {
    auto c = DataManager::instance();
    return c ? c->serverSettings() : nullptr;
  }
  std::shared_ptr<UserModel> userModel() const override {
    auto c = DataManager::instance();
    return c ? c->userModel() : nullptr;
  }
  // The one answer here that does not go through the coordinator, so it does not depend on one
  // existing.
  std::shared_ptr<Configuration> configuration() const override { return shellConfiguration(); }
  void installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) override {
    if (auto c = DataManager::instance()) c->installApplications(versions);
  }
};

// A function-local static is built at first use, and that is thread-safe, so the lock also works
// for callers that run during static initialization elsewhere.
std::mutex& shellSessionMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference to the slot itself: read or change it only while holding
// `shellSessionMutex()`.
std::shared_ptr<ShellSession>& shellSessionSlot() {
  static std::shared_ptr<ShellSession> slot;
  return slot;
}

}  // namespace

std::shared_ptr<ShellSession> ShellSession::shared() {
  std::lock_guard lock(shellSessionMutex());
  // Made on first demand. After `setShared(nullptr)` the slot is empty again, so the next call
  // builds a fresh `CoordinatorSession`.
  if (!shellSessionSlot()) shellSessionSlot() = std::make_shared<CoordinatorSession>();
  return shellSessionSlot();
}

std::shared_ptr<ShellSession> ShellSession::setShared(std::shared_ptr<ShellSession> session) {
  std::lock_guard lock(shellSessionMutex());
  // After the swap the parameter holds the previous session, null if none was made yet. Returning
  // it lets a caller put it back later, and the old session is never destroyed while the mutex is
  // held.
  std::swap(shellSessionSlot(), session);
  return session;
}

}  // namespace brenvold
