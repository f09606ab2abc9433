// SPDX-License-Identifier: Apache-2.0
#include "app/session/LoginChain.h"

#include "app/components/NotificationView.h"
#include "app/config/Configuration.h"
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/LoadUnboundedDeviceHandler.h"
#include "app/olderclient/OlderAnswerStatus.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/ModernDataManager.h"
#include "app/session/ServerSettings.h"
#include "app/session/SessionModels.h"
#include "app/session/SingleSignOnPresenting.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {
// Carries one login from an entry point to the answer its delegate gets. An entry point prepares
// the login handler and stores the delegate; the handler's success report starts the loads, and
// the answer to one load makes the call for the next, ending in `applicationListAnswered`. A set
// `loginDelegate_` means a login is waiting, and it is moved out before it is answered. Whoever
// ends the chain early must call `failWaitingLogin`, since dropping the handlers answers nobody.
LoginChain::LoginChain(Owner& owner, std::shared_ptr<SessionModels> models, std::shared_ptr<ModernDataManager> newer,
                       std::shared_ptr<AppSettings> settings)
    : owner_(owner), models_(std::move(models)), newer_(std::move(newer)), settings_(std::move(settings)) {}

LoginChain::~LoginChain() { releaseHandlers(true); }

bool LoginChain::isLoggedIn() const { return loginHandler_ && loginHandler_->isLoggedIn(); }

std::optional<std::string> LoginChain::serverUrl() const {
  platform::RunLoop::assertMainThread();
  return loginHandler_ ? loginHandler_->serverUrl() : std::nullopt;
}

std::string LoginChain::loginErrorMessage() const {
  platform::RunLoop::assertMainThread();
  // The login request passed and the app list failed: an error text of an earlier login is stale.
  if (appListFailure_) {
    return stringWithFormat(localizedStringForKey("The app list could not be read: %@"),
                            {appListFailure_->localizedDescription()});
  }
  // The error text is optional, so it is tested before it is dereferenced; without a usable one
  // the generic text follows.
  if (loginHandler_ && nonEmptyText(loginHandler_->errorMessage())) return *loginHandler_->errorMessage();
  return localizedStringForKey("Login failed: Unknown error");
}

std::optional<LoginChain::Cookies> LoginChain::loginCookies() const {
  platform::RunLoop::assertMainThread();
  return loginHandler_ ? loginHandler_->cookies() : std::nullopt;
}

bool LoginChain::checkResponse(const URLConnection& connection, bool logout) {
  platform::RunLoop::assertMainThread();
  return loginHandler_ ? loginHandler_->checkResponse(connection, logout)
                       : answerSucceeds(OlderAnswerKind::model, connection.statusCode());
}

void LoginChain::logout() {
  platform::RunLoop::assertMainThread();
  if (loginHandler_) loginHandler_->logout();
}

void LoginChain::failWaitingLogin() {
  platform::RunLoop::assertMainThread();
  // With no login waiting, nothing may happen here: the failure path would also mark the login
  // handler as failed. There is no server response to hand on, hence the null connection.
  if (loginDelegate_) loginFailedWithResponse(nullptr);
}

void LoginChain::releaseHandlers(bool includeLoginHandler) {
  platform::RunLoop::assertMainThread();
  if (includeLoginHandler && loginHandler_) {
    // Others may still hold the handler through the `loginHandler()` accessor, so it is detached
    // first and can no longer report to this chain. `loginDelegate_` stays untouched and still
    // waits for its answer.
    loginHandler_->setDelegate({});
    loginHandler_.reset();
  }
  // A running connection keeps its loader, which reports to this chain: only a cancelled one
  // answers nobody (an enrolment lookup answered later would store its device key).
  cancelAndDrop(getUsernameHandler_);
  cancelAndDrop(loadSettingsHandler_);
  cancelAndDrop(loadReviewWorkflowHandler_);
  cancelAndDrop(loadUnboundedDevicesHandler_);
}

void LoginChain::ensureLoginHandler() {
  // Only a `DefaultBrenvoldLoginHandler` can be reused. One of another kind goes through the
  // owner, so the loaders of the whole session go with it; the next check relies on
  // `loginHandler_` being empty after that call.
  if (loginHandler_ && !std::dynamic_pointer_cast<DefaultBrenvoldLoginHandler>(loginHandler_)) {
    owner_.releaseAllHandler(true);
  }
  if (!loginHandler_) {
    // The chain owns the handler, so the handler gets only a weak reference back; a strong one
    // would keep both alive forever. `shared_from_this` needs the chain to be held by a
    // `shared_ptr` already, so this cannot run from a constructor.
    std::weak_ptr<LoginHandlerDelegate> self = std::static_pointer_cast<LoginHandlerDelegate>(shared_from_this());
    loginHandler_ = std::make_shared<DefaultBrenvoldLoginHandler>(owner_.olderClient(), self);
  }
}

void LoginChain::beginLogin(std::shared_ptr<LoginHandlerDelegate> delegate) {
  // A login that replaces one still running answers the earlier delegate: every login gets one answer.
  if (loginDelegate_ && loginDelegate_ != delegate) {
    // Moving the delegate out empties the member before the call, so a delegate that calls back
    // into the chain finds no waiting login and is not answered twice.
    auto replaced = std::move(loginDelegate_);
    replaced->loginFailedWithResponse(nullptr);
  }
  // `loginErrorMessage` prefers this cause over the handler's text, so one left from an earlier
  // login would hide the new login's error.
  appListFailure_.reset();
  loginDelegate_ = std::move(delegate);
}

// --- Login entry points ------------------------------------------------------------------------

bool LoginChain::loginManagedWithLoginDelegate(std::shared_ptr<LoginHandlerDelegate> delegate) {
  platform::RunLoop::assertMainThread();
  models_->dropLoginModels();
  ensureLoginHandler();
  const bool started = loginHandler_->loginWithDeviceKey(settings_->managedDeviceKey(), settings_->managedServerUrl());
  // A login that did not start is answered by the return value alone: its delegate is not kept,
  // and one already waiting stays. The handler has to report after the call returns, because a
  // report from inside it would not find the new delegate.
  if (started) beginLogin(std::move(delegate));
  return started;
}

bool LoginChain::loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& password,
                               const std::optional<std::string>& serverUrl,
                               std::shared_ptr<LoginHandlerDelegate> loginDelegate,
                               const std::optional<std::string>& acceptingTermsOfType,
                               std::optional<std::int64_t> inVersion) {
  platform::RunLoop::assertMainThread();
  models_->dropLoginModels();
  ensureLoginHandler();
  // Set on a shared device only; `loginFailedWithResponse` takes it back.
  if (newer_->isShared()) newer_->setSharedLoginCountdownDue(true);
  const bool started = loginHandler_->loginWithUser(user, password, serverUrl, acceptingTermsOfType, inVersion);
  if (started) beginLogin(std::move(loginDelegate));
  return started;
}

void LoginChain::loginWithSingleSignOnWithRequest(const std::shared_ptr<SingleSignOnPresenting>& request,
                                                  std::shared_ptr<LoginHandlerDelegate> withLoginDelegate) {
  platform::RunLoop::assertMainThread();
  models_->dropLoginModels();
  ensureLoginHandler();
  // The delegate is stored before the request is presented, so a report that comes during
  // `present` already finds it.
  beginLogin(std::move(withLoginDelegate));
  if (request) request->present();
}

void LoginChain::singleSingOnLoginSuccededOnServer(const std::string& serverUrl, const Cookies& withCookies) {
  platform::RunLoop::assertMainThread();
  ensureLoginHandler();
  auto& storage = platform::HTTPCookieStorage::shared();
  for (const auto& cookie : withCookies) storage.setCookie(cookie);
  // The handler made no login request of its own here, so it is given the result by hand. This
  // must come before `loginSucceded`, which copies the server URL from the handler into the
  // settings.
  loginHandler_->setCookies(withCookies);
  loginHandler_->setServerUrl(serverUrl);
  // Undoes the mark that an earlier `loginFailedWithResponse` left on the same handler.
  loginHandler_->setLoginFailed(false);
  loginSucceded();
}

// --- The chain ---------------------------------------------------------------------------------

void LoginChain::loginSucceded() {
  platform::RunLoop::assertMainThread();
  // A repeated success report runs these updates again, since the check for a running chain comes
  // after them. Without a login handler, both values are cleared.
  settings_->setCurrentUrl(loginHandler_ ? loginHandler_->serverUrl() : std::nullopt);
  settings_->setCurrentUser(loginHandler_ ? loginHandler_->user() : std::nullopt);
  userHasLoggedOut_ = false;
  newer_->reinitUrlSession();
  // A second success report of the same login starts no second chain.
  if (loadSettingsHandler_) return;
  // The stored handler doubles as the mark that the chain has started, and it stays set after the
  // settings have arrived. `releaseHandlers` drops it.
  loadSettingsHandler_ = std::make_shared<LoadSettingsHandler>(owner_.olderClient());
  std::weak_ptr<LoadSettingsDelegate> self = std::static_pointer_cast<LoadSettingsDelegate>(shared_from_this());
  loadSettingsHandler_->loadSettings(self);
}

void LoginChain::loginFailedWithResponse(std::shared_ptr<URLConnection> connection) {
  platform::RunLoop::assertMainThread();
  if (loginHandler_) loginHandler_->setLoginFailed(true);
  // The local pointer keeps the delegate alive during the call, while the member is already empty;
  // a second failure report then answers nobody.
  if (auto delegate = std::move(loginDelegate_)) delegate->loginFailedWithResponse(std::move(connection));
  newer_->setSharedLoginCountdownDue(false);
}

void LoginChain::settingsLoaded(std::shared_ptr<ServerSettingsModel> settings) {
  platform::RunLoop::assertMainThread();
  // A failed load hands on none; the chain goes on without it.
  models_->setServerSettings(std::move(settings));
  // A user model that is already there counts as the answer, and the request for the username is
  // skipped.
  if (models_->userModel()) return userLoaded(models_->userModel(), nullptr);
  if (!getUsernameHandler_) getUsernameHandler_ = std::make_shared<GetUsernameHandler>(owner_.olderClient());
  std::weak_ptr<GetUsernameDelegate> self = std::static_pointer_cast<GetUsernameDelegate>(shared_from_this());
  getUsernameHandler_->loadUsername(self);
}

void LoginChain::userLoaded(std::shared_ptr<UserModel> user, const platform::ErrorPtr& error) {
  platform::RunLoop::assertMainThread();
  if (!user && loginDelegate_) {
    // The chain goes on without the user's rights; the notice says why the session then offers less.
    std::string text = "Your account's details could not be loaded.";
    if (error) text += " " + error->localizedDescription();
    NotificationView::notifyWithText(text + " What needs your account's rights is missing until you log in again.",
                                     8.0);
  }
  // A missing user is stored as well, so a failed load leaves no earlier user's model behind.
  models_->setUserModel(std::move(user));
  if (newer_->isEnrolled()) {
    loadTeacherCourses();
  } else {
    if (!loadUnboundedDevicesHandler_)
      loadUnboundedDevicesHandler_ = std::make_shared<LoadUnboundedDeviceHandler>(owner_.olderClient());
    // The chain owns the handler that is given this callback, so the callback holds the chain
    // weakly and does nothing once the chain is gone.
    std::weak_ptr<LoginChain> weak = weak_from_this();
    const bool started = loadUnboundedDevicesHandler_->loadUnboundedDevice(
        [weak](const std::optional<std::string>& deviceUuid, const std::optional<std::string>& devicePassword) {
          auto self = weak.lock();
          if (!self) return;
          // The key and the device's id count only as a pair: if one is missing, the settings keep
          // what they had. Either way the chain goes on below.
          if (deviceUuid && devicePassword) {
            self->settings_->setManagedDeviceKey(devicePassword);
            self->settings_->setManagedDeviceUuid(deviceUuid);
            self->settings_->setManagedServerUrl(self->serverUrl());
          }
          self->loadTeacherCourses();
        });
    // A lookup still running carries the chain on with its own completion; one that could not be
    // made at all must not leave the chain waiting.
    if (!started && !loadUnboundedDevicesHandler_->isBusy()) loadTeacherCourses();
  }
  // The steps above may run through to the end within this call: an app list that fails at once
  // calls `owner_.leave()`, and the token is then stale. The two calls below do not wait for the
  // chain and must not run for a user who has left.
  if (!owner_.token().current()) return;  // a later step failed at once: the user has left
  owner_.reloadFileShares();
  newer_->retrieveOrRegisterPushDevice();
}

void LoginChain::loadTeacherCourses() {
  platform::RunLoop::assertMainThread();
  if (newer_->serverSettings().isEducation() && newer_->hasEducationUserRole()) {
    // The completion returns to the main thread, which `loadReviewWorkflow` asserts. The weak
    // pointer covers a chain that is gone; the token, taken now, covers a user who left while the
    // chain object still lives.
    newer_->reloadTeacherCoursesWithCompletion([weak = weak_from_this(), user = owner_.token()] {
      postToMain(weak, [user](LoginChain& chain) {
        if (user.current()) chain.loadReviewWorkflow();
      });
    });
    // The completion carries the chain on; falling through would load the review workflow twice.
    return;
  }
  newer_->resetTeacherCourses();
  loadReviewWorkflow();
}

void LoginChain::loadReviewWorkflow() {
  platform::RunLoop::assertMainThread();
  // In the chain, the device lookup is over by this step, so a key and id it found are already in
  // the settings.
  owner_.updateDevice();
  if (!loadReviewWorkflowHandler_)
    loadReviewWorkflowHandler_ = std::make_shared<LoadReviewWorkflowHandler>(owner_.olderClient());
  std::weak_ptr<LoadReviewWorkflowDelegate> self =
      std::static_pointer_cast<LoadReviewWorkflowDelegate>(shared_from_this());
  loadReviewWorkflowHandler_->loadReviewWorkflow(self);
}

void LoginChain::reviewWorkflowLoaded(const std::shared_ptr<ReviewWorkflowModel>& workflow) {
  platform::RunLoop::assertMainThread();
  models_->setReviewWorkflowModel(workflow);
  models_->reloadAppsAndInstalledApps();
}

void LoginChain::applicationListAnswered(const std::shared_ptr<ApplicationListModel>& list,
                                         const platform::ErrorPtr& error) {
  platform::RunLoop::assertMainThread();
  // An app list answered with no login waiting ends here, so its failure does not make the user
  // leave.
  if (!loginDelegate_) return;
  // Only a missing list is a failure; an empty one still completes the login.
  if (list) {
    if (auto delegate = std::move(loginDelegate_)) delegate->loginSucceded();
    return;
  }
  // Nothing of a login that did not finish may stay: its user leaves, with the server session.
  appListFailure_ = error;
  owner_.leave();
}

// --- Passwords ---------------------------------------------------------------------------------

bool LoginChain::savePassword(const std::optional<std::string>& password, const std::optional<std::string>& forUser,
                              const std::optional<std::string>& onServer) {
  platform::RunLoop::assertMainThread();
  if (owner_.configuration()->canSavePassword() && settings_->savePassword()) {
    // The notice and the false result need all three values. If the save fails with, say, no
    // server given, the method still returns true and shows nothing.
    if (!BrenvoldKeychainManager::saveBrenvoldPasswordOfUser(forUser, password, onServer) && password && forUser &&
        onServer) {
      // The user asked for it to be kept: say that it was not.
      NotificationView::notifyWithText(std::string("Your password was not saved: the keychain is not available."), 8.0);
      return false;
    }
  } else {
    // Reached when either the configuration or the user's setting forbids keeping it, so a
    // password kept earlier goes at the next call.
    BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(forUser, onServer);
  }
  return true;
}

void LoginChain::savePasswordOfSharedUser(const std::optional<std::string>& password,
                                          const std::optional<std::string>& ofSharedUser) {
  platform::RunLoop::assertMainThread();
  // Without this, `savePassword` could take its deleting branch. The configuration can still
  // forbid keeping the password.
  settings_->setSavePassword(true);
  savePassword(password, ofSharedUser, settings_->managedServerUrl());
  // Must run before the last user is overwritten. With last "ada" and current "ben", it deletes
  // ada's password and then "ben" is recorded; in the other order both names would be equal and
  // ada's password would stay.
  clearPasswordOfLastSharedUserIfNotCurrent();
  settings_->setLastSharedUser(settings_->currentUser());
}

void LoginChain::clearPasswordOfLastSharedUserIfNotCurrent() {
  platform::RunLoop::assertMainThread();
  const auto& last = settings_->lastSharedUser();
  const auto& current = settings_->currentUser();
  if (nonEmptyText(last) && nonEmptyText(current) && *last != *current) clearPasswordOfLastSharedUser();
}

void LoginChain::clearPasswordOfLastSharedUser() {
  platform::RunLoop::assertMainThread();
  const auto last = settings_->lastSharedUser();
  const auto server = settings_->managedServerUrl();
  // Without a server the password cannot be addressed, so the last user stays recorded and a later
  // call can still delete it.
  if (!nonEmptyText(last) || !nonEmptyText(server)) return;
  BrenvoldKeychainManager::deleteBrenvoldPasswordForUser(last, server);
  settings_->setLastSharedUser(std::nullopt);
}

}  // namespace brenvold
