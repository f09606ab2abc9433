// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManager.h"

#include "app/components/VisibleViewController.h"
#include "app/config/Configuration.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/session/NativeInstaller.h"
#include "app/session/SessionModels.h"
#include "app/session/SessionNotifications.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

// Holds the session of the current user and swaps it for a fresh one whenever that user leaves, so
// that the rest of the app can ask one object. `make` puts together the settings and callbacks
// that each session is built from, then creates the first session; an object that was only
// constructed has none yet. Login, logout, a session's own request to leave and the logout
// notification all end in `endUser`, the one place that replaces the session. Other calls go to
// whichever session is current at that moment, and those that change sessions or react to
// activation must run on the main thread.
std::shared_ptr<DataManager> DataManager::make(std::shared_ptr<AppSettings> settings, Environment environment) {
  std::shared_ptr<DataManager> coordinator(new DataManager(std::move(settings), environment.applicationDelegate));
  // The callbacks below are stored inside the coordinator itself, in `users_`; a strong pointer in
  // them would form a cycle and it would never be freed.
  const std::weak_ptr<DataManager> weak = coordinator;
  const std::weak_ptr<PushRouter> push = coordinator->push_;
  const auto delegate = environment.applicationDelegate;
  coordinator->users_ = {.settings = coordinator->settings_,
                         .configuration = coordinator->configuration_,
                         .errorCodes = {{"2003", localizedStringForKey("AlreadyExistsDesc")},
                                        {"2004", localizedStringForKey("AlreadyRequestedDesc")},
                                        {"2007", localizedStringForKey("ApplicationRejectedDesc")}},
                         .apnToken = [push]() -> std::optional<std::string> {
                           const auto router = push.lock();
                           return router ? router->apnToken() : std::nullopt;
                         },
                         .reloadController =
                             [delegate](bool animated) {
                               if (const auto target = delegate.lock()) target->reloadControllerAnimated(animated);
                             },
                         .leave =
                             [weak](UserSession& user) {
                               const auto self = weak.lock();
                               // Acts only if the session that asks is still the current one. A
                               // late request from a session already replaced would otherwise end
                               // its successor.
                               if (self && self->user_.get() == &user) self->endUser(false);
                             },
                         .pictures = environment.pictures,
                         .areaParts = std::move(environment.areaParts)};
  if (const auto& pictures = coordinator->users_.pictures) {
    // The session is looked up for each request, not captured, so pictures are requested as the
    // user who is current then, also after a change of user.
    pictures->setRequestPreparation([weak](platform::URLRequest& request) {
      if (const auto self = weak.lock()) self->user_->prepareUrlRequest(request);
    });
  }
  // Comes last, as the session is built from `users_` and needs it complete.
  coordinator->user_ = UserSession::make(coordinator->users_);
  return coordinator;
}

DataManager::DataManager(std::shared_ptr<AppSettings> settings, std::weak_ptr<ApplicationDelegate> applicationDelegate)
    : settings_(std::move(settings)),
      applicationDelegate_(std::move(applicationDelegate)),
      configuration_(std::make_shared<Configuration>()),
      brenvoldApi_(std::make_shared<brenvoldkit::BrenvoldApi>()) {
  // The router asks for the session through a function because `user_` is still empty here and is
  // replaced at each change of user; a pointer taken now would be of no use.
  push_ = std::make_shared<PushRouter>([this] { return user_; }, settings_, applicationDelegate_);
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      constBrenvoldLogoutNotification, nullptr, [this](const platform::Notification& note) { onLogout(note); });
}

DataManager::~DataManager() = default;

bool DataManager::userHasLoggedOut() const { return user_->chain().userHasLoggedOut(); }

void DataManager::setUserHasLoggedOut(bool loggedOut) { user_->chain().setUserHasLoggedOut(loggedOut); }

// --- Leaving -----------------------------------------------------------------------------------

LoginChain& DataManager::beginLogin() {
  platform::RunLoop::assertMainThread();
  // A session that has begun is ended first, so the login runs on a fresh one; one that hasn't
  // begun is used as it is. The reference returned belongs to that session, so it mustn't be kept
  // beyond the next change of user.
  endUser(false);
  return user_->chain();
}

void DataManager::logout() { endUser(true); }

void DataManager::endUser(bool loggedOut) {
  platform::RunLoop::assertMainThread();
  // A session that hasn't begun has nothing to end, so leaving twice in a row does no harm; in
  // that case the logged-out flag isn't touched either.
  if (!user_->hasBegun()) return;
  // Ended while it is still the current user: its server session ends as its own, and a login of
  // it that still waits reads its own failure.
  const auto leaving = user_;
  // Both values are read before `end()`, so they describe the session as it was while in use.
  const bool shared = leaving->isShared();
  const bool hadLoggedOut = leaving->chain().userHasLoggedOut();
  leaving->end();
  leaving->chain().clearPasswordOfLastSharedUser();
  // Only a shared session forgets the current user in the settings; otherwise the entry stays.
  if (shared) settings_->setCurrentUser(std::nullopt);
  // From here on a call of `leave` by the old session no longer matches and is ignored.
  user_ = UserSession::make(users_);
  // The flag carries over: once it was true, `endUser(false)` leaves it true for the new session.
  // Nothing here lowers it; that takes `setUserHasLoggedOut(false)`.
  user_->chain().setUserHasLoggedOut(loggedOut || hadLoggedOut);
  settings_->clearPublicAppInfosDictionary();
  // The session that ended may be what called here: it goes once this task has returned.
  postToMain([leaving] {});
}

void DataManager::onLogout(const platform::Notification& notification) {
  platform::RunLoop::assertMainThread();
  (void)notification;
  logout();
  auto visible = visibleViewControllerForWindow(platform::ui::Application::shared().keyWindow());
  // The screen is reloaded unless the login screen already shows; no visible controller at all
  // also leads to a reload.
  if (!std::dynamic_pointer_cast<LoginScreen>(visible)) reloadControllerAnimated(false);
}

void DataManager::reloadControllerAnimated(bool animated) {
  platform::RunLoop::assertMainThread();
  if (auto delegate = applicationDelegate_.lock()) delegate->reloadControllerAnimated(animated);
}

// --- Activation --------------------------------------------------------------------------------

void DataManager::applicationDidBecomeActive() {
  platform::RunLoop::assertMainThread();
  // This only starts a load; its result comes later, so the activation below still goes to the
  // session that is current now.
  checkSharedDeviceLoginNeeded();
  user_->applicationDidBecomeActive();
}

void DataManager::applicationWillEnterForeground() {
  platform::RunLoop::assertMainThread();
  if (user_->chain().isLoggedIn()) user_->refreshApplicationList();
}

void DataManager::checkSharedDeviceLoginNeeded() {
  platform::RunLoop::assertMainThread();
  auto newer = user_->newer();
  // Without an enrolled device no record is loaded, and so no logout can follow from this check.
  if (!newer->isEnrolled()) return;
  // The handler holds `newer` strongly, so it can be asked even if the session has been replaced
  // meanwhile; `token` tells whether its answer still counts.
  newer->loadDeviceWithDeviceLoadedHandler(
      [newer, token = user_->token()](const std::shared_ptr<brenvoldkit::Device>& device) {
        // No record (a failure, or an answer for a user who has left): nothing to judge by.
        if (!device || !token.current()) return;
        // The user may leave between this answer and the posted task, so the token is checked
        // again there. Otherwise the notification, which `onLogout` answers by ending the current
        // session, could log out the next user.
        postToMain([newer, token] {
          if (token.current() && newer->needsSharedDeviceLogin())
            platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification);
        });
      });
}

// --- What the shell asks besides ----------------------------------------------------------------

bool DataManager::isLoggedIn() const { return user_->chain().isLoggedIn(); }
std::shared_ptr<ApplicationListModel> DataManager::applicationList() const { return user_->models().applicationList(); }
std::shared_ptr<ServerSettingsModel> DataManager::serverSettings() const { return user_->models().serverSettings(); }
std::shared_ptr<UserModel> DataManager::userModel() const { return user_->models().userModel(); }
bool DataManager::isShared() const { return user_->isShared(); }
bool DataManager::isEnrolled() const { return user_->isEnrolled(); }
bool DataManager::showTeacherView() const { return user_->newer()->showTeacherView(); }
std::shared_ptr<brenvoldkit::UserInfoWrapper> DataManager::currentAuthorization() const {
  return user_->newer()->currentAuthorization();
}
void DataManager::installApplications(const std::vector<std::shared_ptr<AppVersionModel>>& versions) {
  user_->installer().installApplications(versions);
}

}  // namespace brenvold
