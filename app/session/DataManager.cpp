// SPDX-License-Identifier: Apache-2.0
#include "app/session/DataManager.h"

#include "app/components/VisibleViewController.h"
#include "app/config/Configuration.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppSettings.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/session/SessionNotifications.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

std::shared_ptr<DataManager> DataManager::make(std::shared_ptr<AppSettings> settings, Environment environment) {
  std::shared_ptr<DataManager> coordinator(new DataManager(std::move(settings), std::move(environment)));
  coordinator->user_ = coordinator->makeUser();
  if (const auto& pictures = coordinator->environment_.pictures) {
    pictures->setRequestPreparation([weak = std::weak_ptr<DataManager>(coordinator)](platform::URLRequest& request) {
      if (const auto self = weak.lock()) self->user_->prepareUrlRequest(request);
    });
  }
  return coordinator;
}

DataManager::DataManager(std::shared_ptr<AppSettings> settings, Environment environment)
    : settings_(std::move(settings)),
      environment_(std::move(environment)),
      configuration_(std::make_shared<Configuration>()),
      brenvoldApi_(std::make_shared<brenvoldkit::BrenvoldApi>()),
      errorCodes_{{"2003", localizedStringForKey("AlreadyExistsDesc")},
                  {"2004", localizedStringForKey("AlreadyRequestedDesc")},
                  {"2007", localizedStringForKey("ApplicationRejectedDesc")}} {
  std::weak_ptr<ApplicationDelegate> delegate = environment_.applicationDelegate;
  push_ = std::make_shared<PushRouter>([this] { return user_; }, settings_, delegate);
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      constBrenvoldLogoutNotification, nullptr, [this](const platform::Notification& note) { onLogout(note); });
}

DataManager::~DataManager() = default;

std::shared_ptr<UserSession> DataManager::makeUser() {
  std::weak_ptr<PushRouter> push = push_;
  std::weak_ptr<ApplicationDelegate> delegate = environment_.applicationDelegate;
  std::weak_ptr<DataManager> self = weak_from_this();
  return UserSession::make({.settings = settings_,
                            .configuration = configuration_,
                            .newerRun = newerRun_,
                            .errorCodes = errorCodes_,
                            .apnToken = [push]() -> std::optional<std::string> {
                              auto router = push.lock();
                              return router ? router->apnToken() : std::nullopt;
                            },
                            .reloadController =
                                [delegate](bool animated) {
                                  if (auto target = delegate.lock()) target->reloadControllerAnimated(animated);
                                },
                            .leave =
                                [self](UserSession& user) {
                                  auto coordinator = self.lock();
                                  if (coordinator && coordinator->user_.get() == &user) coordinator->endUser(false);
                                },
                            .pictures = environment_.pictures,
                            .makeFileShares = environment_.makeFileShares,
                            .makeActionHandler = environment_.makeActionHandler,
                            .makeParts = environment_.makeParts});
}

bool DataManager::userHasLoggedOut() const { return user_->chain().userHasLoggedOut(); }

void DataManager::setUserHasLoggedOut(bool loggedOut) { user_->chain().setUserHasLoggedOut(loggedOut); }

// --- Leaving -----------------------------------------------------------------------------------

LoginChain& DataManager::beginLogin() {
  platform::RunLoop::assertMainThread();
  endUser(false);
  return user_->chain();
}

void DataManager::logout() { endUser(true); }

void DataManager::endUser(bool loggedOut) {
  platform::RunLoop::assertMainThread();
  if (!user_->hasBegun()) return;
  // Ended while it is still the current user: its server session ends as its own, and a login of
  // it that still waits reads its own failure.
  const auto leaving = user_;
  const bool shared = leaving->isShared();
  const bool hadLoggedOut = leaving->chain().userHasLoggedOut();
  leaving->end();
  leaving->chain().clearPasswordOfLastSharedUser();
  if (shared) settings_->setCurrentUser(std::nullopt);
  user_ = makeUser();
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
  if (!std::dynamic_pointer_cast<LoginScreen>(visible)) reloadControllerAnimated(false);
}

void DataManager::reloadControllerAnimated(bool animated) {
  platform::RunLoop::assertMainThread();
  if (auto delegate = environment_.applicationDelegate.lock()) delegate->reloadControllerAnimated(animated);
}

// --- Activation --------------------------------------------------------------------------------

void DataManager::applicationDidBecomeActive() {
  platform::RunLoop::assertMainThread();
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
  if (!newer->isEnrolled()) return;
  newer->loadDeviceWithDeviceLoadedHandler(
      [newer, token = user_->token()](const std::shared_ptr<brenvoldkit::Device>& device) {
        // No record (a failure, or an answer for a user who has left): nothing to judge by.
        if (!device || !token.current()) return;
        postToMain([newer, token] {
          if (token.current() && newer->needsSharedDeviceLogin())
            platform::NotificationCenter::defaultCenter().post(constBrenvoldLogoutNotification);
        });
      });
}

}  // namespace brenvold
