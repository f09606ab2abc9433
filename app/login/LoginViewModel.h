// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/login/BiometricsService.h"
#include "app/login/LoginHandlerWrapper.h"
#include "app/login/LoginState.h"

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

namespace brenvold {

class LoginCoordinator;
class LoginSettings;
class ShortcutItemHelper;

/// The login screen as its view model tells it about changes.
class LoginViewModelDelegate : public LoginHandlerWrapperDelegate {
 public:
  /// Refresh the controls from the view model.
  virtual void updateFromViewModel() = 0;
  /// Reconfigure the controls for the current state.
  virtual void applyState(bool animated) = 0;
  /// The automatic login failed: offer a retry.
  virtual void showInitializationFailure() = 0;
  virtual std::shared_ptr<ShortcutItemHelper> shortcutItemHelper() const = 0;
  virtual std::shared_ptr<platform::ui::NavigationController> loginNavigationController() const = 0;
  /// The login screen itself, from which the web logins are presented.
  virtual std::shared_ptr<platform::ui::ViewController> loginViewController() = 0;
};

/// Owns the current login step, runs its submit and installs the step that comes back, and tells
/// the login screen about every change through one coalesced task on the main queue.
class LoginViewModel : public std::enable_shared_from_this<LoginViewModel> {
 public:
  /// Makes the signed-in root screen, given the pending quick action.
  using MainScreenFactory =
      std::function<std::shared_ptr<platform::ui::ViewController>(std::shared_ptr<ShortcutItemHelper>)>;

  /// Starts in a new `InitialState`, entered. `settings` may be nullptr; `mainScreen` is the way to
  /// the signed-in screens (none: a login stays on the login screen).
  static std::shared_ptr<LoginViewModel> create(std::shared_ptr<LoginHandlerWrapper> api, BiometricsService biometrics,
                                                std::shared_ptr<LoginCoordinator> session,
                                                std::shared_ptr<LoginSettings> settings, MainScreenFactory mainScreen);

  std::shared_ptr<LoginViewModelDelegate> observer() const { return observer_.lock(); }
  void setObserver(std::weak_ptr<LoginViewModelDelegate> observer) { observer_ = std::move(observer); }
  const std::shared_ptr<LoginCoordinator>& session() const { return session_; }
  const std::shared_ptr<LoginSettings>& appSettings() const { return appSettings_; }
  const BiometricsService& biometrics() const { return biometrics_; }
  const std::shared_ptr<LoginHandlerWrapper>& api() const { return api_; }

  const std::shared_ptr<LoginState>& state() const { return state_; }
  bool isNotifying() const { return isNotifying_; }
  const std::optional<std::string>& error() const { return error_; }
  void setError(std::optional<std::string> error);
  bool isLoading() const { return isLoading_; }
  void setIsLoading(bool loading);
  const std::optional<std::string>& sharedDeviceOrganization() const { return sharedDeviceOrganization_; }
  void setSharedDeviceOrganization(std::optional<std::string> organization);

  /// Queues one update of the observer unless one is queued already.
  void notifyChange();
  void notifyObserver();
  std::shared_ptr<LoginState> firstTextEntryState() const;
  void submit();
  void back();
  void textChanged(const std::optional<std::string>& text);
  void handleTransition(LoginState::Result result);

 private:
  LoginViewModel(std::shared_ptr<LoginHandlerWrapper> api, BiometricsService biometrics,
                 std::shared_ptr<LoginCoordinator> session, std::shared_ptr<LoginSettings> settings,
                 MainScreenFactory mainScreen);
  void install(std::shared_ptr<LoginState> state);
  void pushMainScreen();

  std::weak_ptr<LoginViewModelDelegate> observer_;
  std::shared_ptr<LoginCoordinator> session_;
  std::shared_ptr<LoginSettings> appSettings_;
  BiometricsService biometrics_;
  std::shared_ptr<LoginHandlerWrapper> api_;
  MainScreenFactory mainScreen_;
  bool isNotifying_ = false;
  std::optional<std::string> error_;
  bool isLoading_ = false;
  std::optional<std::string> sharedDeviceOrganization_;
  std::shared_ptr<LoginState> state_;
};

}  // namespace brenvold
