// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginViewModel.h"

#include <mutex>

#include "app/config/Configuration.h"
#include "app/login/LoginCoordinator.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

// Runs the login as a chain of state objects, holding the current one and starting with the
// initial state. Submitting marks the model as loading and gives the state a callback; the result
// returns through handleTransition, which installs the next state or reports the failure. Setters
// schedule a deferred refresh of the observer, whereas a change of step redraws it directly. There
// are no locks, because the work is confined to the main thread. The observer is held weakly, so
// steps can change without a screen.
LoginViewModel::LoginViewModel(std::shared_ptr<LoginHandlerWrapper> api, BiometricsService biometrics,
                               std::shared_ptr<LoginCoordinator> session, std::shared_ptr<LoginSettings> settings,
                               MainScreenFactory mainScreen)
    : session_(std::move(session)),
      appSettings_(std::move(settings)),
      biometrics_(std::move(biometrics)),
      api_(std::move(api)),
      mainScreen_(std::move(mainScreen)),
      state_(std::make_shared<InitialState>()) {}

std::shared_ptr<LoginViewModel> LoginViewModel::create(std::shared_ptr<LoginHandlerWrapper> api,
                                                       BiometricsService biometrics,
                                                       std::shared_ptr<LoginCoordinator> session,
                                                       std::shared_ptr<LoginSettings> settings,
                                                       MainScreenFactory mainScreen) {
  std::shared_ptr<LoginViewModel> model(new LoginViewModel(std::move(api), std::move(biometrics), std::move(session),
                                                           std::move(settings), std::move(mainScreen)));
  // Entering needs a shared pointer to the model, which does not exist yet inside the constructor.
  model->state_->enter(model);
  return model;
}

void LoginViewModel::setError(std::optional<std::string> error) {
  platform::RunLoop::assertMainThread();
  error_ = std::move(error);
  notifyChange();
}

void LoginViewModel::setIsLoading(bool loading) {
  platform::RunLoop::assertMainThread();
  isLoading_ = loading;
  notifyChange();
}

void LoginViewModel::setSharedDeviceOrganization(std::optional<std::string> organization) {
  platform::RunLoop::assertMainThread();
  sharedDeviceOrganization_ = std::move(organization);
  notifyChange();
}

void LoginViewModel::notifyChange() {
  platform::RunLoop::assertMainThread();
  // Merges changes into one refresh: submit() sets both loading and error, yet the observer is
  // called once, after both are set.
  if (isNotifying_) return;
  isNotifying_ = true;
  postToMain([self = shared_from_this()] { self->notifyObserver(); });
}

void LoginViewModel::notifyObserver() {
  platform::RunLoop::assertMainThread();
  if (auto observer = observer_.lock()) observer->updateFromViewModel();
  // Cleared after the update, so a change the observer makes while redrawing does not queue
  // another refresh and loop.
  isNotifying_ = false;
}

std::shared_ptr<LoginState> LoginViewModel::firstTextEntryState() const {
  platform::RunLoop::assertMainThread();
  auto configuration = session_->configuration();
  // The server step is skipped only when the configuration supplies a URL and says not to display
  // it.
  if (configuration && !configuration->urlDisplay() && configuration->url()) {
    return std::make_shared<EnterUserState>(*configuration->url());
  }
  return std::make_shared<EnterServerState>();
}

void LoginViewModel::submit() {
  platform::RunLoop::assertMainThread();
  if (isLoading_) return;
  // Set before the state is submitted, because a state may complete at once; setting it afterwards
  // would leave the model loading for good.
  setIsLoading(true);
  setError(std::nullopt);
  std::weak_ptr<LoginViewModel> weak = weak_from_this();
  state_->submit([weak](LoginState::Result result) {
    if (auto self = weak.lock()) self->handleTransition(std::move(result));
  });
}

void LoginViewModel::back() {
  platform::RunLoop::assertMainThread();
  auto previous = state_->previous();
  if (!previous) return;
  // Returns to the same state object, so text entered earlier is still there.
  state_ = previous;
  state_->enter(shared_from_this());
  if (auto observer = observer_.lock()) observer->applyState(true);
}

void LoginViewModel::textChanged(const std::optional<std::string>& text) {
  platform::RunLoop::assertMainThread();
  if (auto* entry = dynamic_cast<TextEntryState*>(state_.get())) entry->setValue(text.value_or(""));
  // Typing dismisses the error of the last attempt.
  if (error_) setError(std::nullopt);
}

void LoginViewModel::install(std::shared_ptr<LoginState> state) {
  state_ = std::move(state);
  // Entered before the observer draws, so the drawing sees whatever entering has set up.
  state_->enter(shared_from_this());
  if (auto observer = observer_.lock()) observer->applyState(true);
}

void LoginViewModel::handleTransition(LoginState::Result result) {
  platform::RunLoop::assertMainThread();
  auto keep = shared_from_this();
  // Must come before install: a state that submits itself on entry would be ignored while the
  // model still counts as loading.
  setIsLoading(false);
  // Read now, since install replaces the current state.
  bool initial = dynamic_cast<InitialState*>(state_.get()) != nullptr;
  if (result.ok()) {
    auto next = result.value();
    // The initial state is not recorded, so back() cannot lead to it. A state that completes with
    // itself is skipped too; as its own predecessor it would keep itself alive and make back() go
    // nowhere.
    if (!initial && next != state_) next->setPrevious(state_);
    install(next);
    if (dynamic_cast<LoggedInState*>(state_.get())) pushMainScreen();
    return;
  }
  const auto& error = result.error();
  auto* loginError = dynamic_cast<const LoginError*>(error.get());
  // Declined terms show no error. The initial step moves on to manual entry; a later step stays
  // where it is.
  if (loginError && loginError->as<LoginError::TermNotAccepted>()) {
    if (initial) install(firstTextEntryState());
    return;
  }
  std::string text = loginError && loginError->as<LoginError::Message>() ? loginError->as<LoginError::Message>()->text
                                                                         : localizedStringForKey("Connection failed");
  // The initial step hides the error line with the rest of the content, so its failure goes to a
  // retry alert.
  if (initial) {
    if (auto observer = observer_.lock()) observer->showInitializationFailure();
    return;
  }
  setError(text);
}

void LoginViewModel::pushMainScreen() {
  auto observer = observer_.lock();
  if (!observer) return;
  if (!mainScreen_) {
    platform::Log::info("login", "no main screen was given");
    return;
  }
  // The new screen receives the shortcut helper that the login screen was holding.
  auto main = mainScreen_(observer->shortcutItemHelper());
  auto navigation = observer->loginNavigationController();
  if (main && navigation) navigation->pushViewController(main, true);
}

}  // namespace brenvold
