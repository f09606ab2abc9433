// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginViewController.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/login/DataCollectionViewController.h"
#include "app/login/LoginCoordinator.h"
#include "app/login/ShowTermsViewController.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/LocalizableKey.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

namespace ControlState = platform::ui::ControlState;
namespace ControlEvent = platform::ui::ControlEvent;

namespace {

// Builds the login screen, passes the user's actions to the view model and redraws the controls
// from the model's current step. Loading creates the views and wires their events, then attaches
// the screen as observer and draws the first step; appearing submits that step. From then on
// control goes round: an action changes the model, and the model calls back either for a light
// refresh of text, loading and error or for a full redraw when the step changes. One text field
// serves all text steps, so a redraw has to set every property in which they differ.
bool lightThemeOf(const std::shared_ptr<LoginCoordinator>& session) {
  auto configuration = session ? session->configuration() : nullptr;
  return configuration && configuration->isLoginLightTheme();
}

const char* const kServerPlaceholder = platform::localizableKey("https://mdm.example.com");

}  // namespace

void LoginViewController::registerStoryboard(const LoginServicesSource& services,
                                             const LoginViewModel::MainScreenFactory& mainScreen) {
  // Calls `services` anew for each scene, so a screen made later gets the services current at that
  // time. The initial scene and the named scene share this factory.
  auto make = [services, mainScreen] { return std::make_shared<LoginViewController>(services(), mainScreen); };
  platform::ui::Storyboard::registerInitialScene(kStoryboardName, make);
  platform::ui::Storyboard::registerScene(kStoryboardName, "LoginViewController", make);
  using platform::ui::SegueKind;
  platform::ui::Storyboard::registerSegue<LoginViewController>(
      ShowTermsViewController::kSegueIdentifier,
      {.kind = SegueKind::push,
       .destination = [services] { return std::make_shared<ShowTermsViewController>(services().session); }});
  platform::ui::Storyboard::registerSegue<LoginViewController>(
      DataCollectionViewController::kSegueIdentifier,
      {.kind = SegueKind::modal,
       .destination = [services] { return std::make_shared<DataCollectionViewController>(services().session); }});
}

// The theme is read from the member session_, because the parameter has been moved from by then.
// This relies on session_ being declared before theme_ in the class. The theme is chosen once, so
// a configuration that changes later does not restyle the screen.
LoginViewController::LoginViewController(LoginServices services, LoginViewModel::MainScreenFactory mainScreen)
    : session_(std::move(services.session)),
      settings_(std::move(services.settings)),
      mainScreen_(std::move(mainScreen)),
      theme_(lightThemeOf(session_)) {}

// Creates the model on first use and returns the same one afterwards. Creation also enters the
// initial state, so asking for the model early starts no login but does fix the session and
// settings it works with.
const std::shared_ptr<LoginViewModel>& LoginViewController::loginViewModel() {
  if (!loginViewModel_) {
    auto api = std::make_shared<LoginHandlerWrapper>(session_);
    loginViewModel_ = LoginViewModel::create(api, BiometricsService(), session_, settings_, mainScreen_);
  }
  return loginViewModel_;
}

void LoginViewController::loadView() {
  using namespace platform::ui;
  ViewController::loadView();
  logoView = std::make_shared<ImageView>();
  contentView = std::make_shared<StackView>();
  contentView->setAxis(StackView::Axis::vertical);
  textField = std::make_shared<TextField>();
  savePasswordView = std::make_shared<StackView>();
  savePasswordLabel = std::make_shared<Label>();
  savePasswordSwitch = std::make_shared<Switch>();
  savePasswordSwitch->setAccessibilityIdentifier("Save password");
  backButton = std::make_shared<Button>(Button::ButtonType::system);
  backButton->setAccessibilityIdentifier("Back");
  submitButton = std::make_shared<AsyncButton>();
  submitButton->setAccessibilityIdentifier("Submit");
  // The views are made in code and not loaded from an interface file, so this set-up call has to
  // be made by hand, here and for the shared-device label.
  submitButton->awakeFromNib();
  errorLabel = std::make_shared<Label>();
  sharedDeviceLabel = std::make_shared<SharedDeviceLabel>();
  sharedDeviceLabel->awakeFromNib();
  versionLabel = std::make_shared<Label>();
  footerLabel = std::make_shared<Label>();
  initializationIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::white);
  // Runs from the start; later redraws only hide or show the indicator.
  initializationIndicator->startAnimating();

  savePasswordView->addArrangedSubview(savePasswordLabel);
  savePasswordView->addArrangedSubview(savePasswordSwitch);
  // The order of this list is the order from top to bottom in the vertical stack.
  for (auto& control :
       std::vector<std::shared_ptr<View>>{textField, savePasswordView, submitButton, backButton, errorLabel}) {
    contentView->addArrangedSubview(control);
  }
  for (auto& part : std::vector<std::shared_ptr<View>>{logoView, sharedDeviceLabel, contentView,
                                                       initializationIndicator, versionLabel, footerLabel}) {
    view()->addSubview(part);
  }
  // Reads as view bottom = content bottom + constant, so a constant of 300 would end the content
  // 300 points above the view's lower edge. It is kept in a member because viewDidLoad hands it to
  // the keyboard helper.
  keyboardConstraint = view()->bottomAnchor().constraintEqualTo(contentView->bottomAnchor());
  keyboardConstraint->setActive(true);

  // The handlers hold a plain `this`: the screen owns these controls, and a shared pointer in the
  // handler would make the two keep each other alive. They must therefore not fire after the
  // screen is gone.
  backButton->addTarget(ControlEvent::touchUpInside, [this] { onBackButtonPressed(); });
  submitButton->addTarget(ControlEvent::touchUpInside, [this] { onSubmitButtonPressed(); });
  textField->addTarget(ControlEvent::editingChanged, [this] { onTextFieldChanged(); });
  savePasswordSwitch->addTarget(ControlEvent::valueChanged, [this] { onSavePasswordSwitchValueChanged(); });
}

// Needs the views from loadView and a non-null session. The observer is attached before the first
// drawing, so changes the model reports from then on reach this screen.
void LoginViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
  auto& model = loginViewModel();
  model->setObserver(self);
  model->api()->setDelegate(self);
  textField->setDelegate(self);

  auto configuration = session_->configuration();
  bool light = theme_.isLightTheme();
  view()->setBackgroundColor(light ? platform::Color::whiteColor() : colorWithRGBHex(0x3C3C3C));
  LoginTheme::styleSubmitButton(*submitButton, configuration.get());
  backButton->setTitle(localizedStringForKey("Back"), ControlState::normal);
  submitButton->setTitle(localizedStringForKey("Next"), ControlState::normal);
  savePasswordLabel->setText(localizedStringForKey("Save password"));
  theme_.styleBackButton(*backButton);
  theme_.styleErrorLabel(*errorLabel);
  savePasswordLabel->setTextColor(light ? colorWithRGBHex(0xA3A3A3) : platform::Color::whiteColor());
  // Uses the same fallback colour as styleSubmitButton; change both together to keep the switch
  // and the button alike.
  savePasswordSwitch->setOnTintColor(configuration ? configuration->tintColor() : colorWithRGBHex(0x95B507));
  theme_.styleTextField(*textField);
  setUpVersionAndFooter();
  updateFromViewModel();
  // Draws the current step without the layout animation, which is for moving between steps.
  applyState(false);
  keyboard_ = std::make_unique<KeyboardHelper>(keyboardConstraint, view(), 8);
  // Until this exists, showInitializationFailure returns without showing anything.
  alerts_ = std::make_unique<AlertsHelper>(self);
  if (configuration && configuration->loginLogo())
    logoView->setImage(platform::ui::Image::named(*configuration->loginLogo()));
}

void LoginViewController::setUpVersionAndFooter() {
  // Named: a bare number on the screen says nothing of what it is.
  versionLabel->setAccessibilityIdentifier("version");
  versionLabel->setText(session_->mainBundleVersion());
  auto configuration = session_->configuration();
  auto footer = configuration ? configuration->startFooter() : std::nullopt;
  // A footer that is absent and one that is empty are treated alike: the label is hidden.
  if (footer && !footer->empty()) {
    footerLabel->setText(*footer);
  } else {
    footerLabel->setHidden(true);
  }
}

void LoginViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  auto& model = loginViewModel();
  // This can run more than once, since the screen may appear again after another one covered it.
  // Only an idle initial state is submitted, so a login in progress is not started twice and a
  // later step is not submitted unasked. After a failed start the state is still the initial one,
  // so appearing again retries.
  if (dynamic_cast<InitialState*>(model->state().get()) && !model->isLoading()) model->submit();
}

platform::ui::StatusBarStyle LoginViewController::preferredStatusBarStyle() const {
  using platform::ui::StatusBarStyle;
  if (!theme_.isLightTheme()) return StatusBarStyle::lightContent;
  auto version = platform::DeviceInfo::current().systemVersion;
  int major = 0;
  try {
    // stoi stops at the first character that is not a digit, so "13.2" gives 13 and dark content,
    // while "12.4" gives 12 and the default style. Text without a leading number, or a number out
    // of range, throws; major then stays 0, which also selects the default.
    major = std::stoi(version);
  } catch (const std::exception&) {
  }
  return major >= 13 ? StatusBarStyle::darkContent : StatusBarStyle::default_;
}

void LoginViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) {
  auto destination = segue.destination();
  // A destination wrapped in a navigation controller is replaced by its top screen, so that the
  // casts below see the real target.
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(destination)) {
    if (auto top = navigation->topViewController()) destination = top;
  }
  if (auto terms = std::dynamic_pointer_cast<ShowTermsViewController>(destination)) {
    // The pointer form of any_cast returns null on a type mismatch instead of throwing. A sender
    // of another type therefore clears the input.
    auto* input = std::any_cast<ShowTermsViewController::Input>(&sender);
    terms->input = input ? std::optional<ShowTermsViewController::Input>(*input) : std::nullopt;
  }
  if (auto notice = std::dynamic_pointer_cast<DataCollectionViewController>(destination)) {
    // The sender must hold exactly this std::function type. A bare lambda stored in the std::any
    // would not match, and the notice would finish without resuming the login.
    auto* continuation = std::any_cast<InitialState::Continuation>(&sender);
    notice->onFinished = nullptr;
    if (continuation && *continuation) {
      // Copies the continuation, because the notice calls it after this method has returned and
      // the sender may be gone. True becomes an empty success; false becomes an UnknownError,
      // which the waiting state receives as its result.
      notice->onFinished = [next = *continuation](bool success) {
        if (success) return next(std::monostate{});
        next(platform::ErrorPtr(std::make_shared<UnknownError>()));
      };
    }
  }
}

void LoginViewController::performSegue(const std::string& identifier, const std::any& sender) {
  // Implements the model's delegate call with the base class's segue handling. The explicit
  // qualification matters: an unqualified call would come straight back here and recurse.
  ViewController::performSegue(identifier, sender);
}

// MARK: Actions

void LoginViewController::onBackButtonPressed() { loginViewModel()->back(); }

// No loading check is needed, since the model ignores a submit while one is running.
void LoginViewController::onSubmitButtonPressed() { loginViewModel()->submit(); }

void LoginViewController::onTextFieldChanged() { loginViewModel()->textChanged(textField->text()); }

void LoginViewController::onSavePasswordSwitchValueChanged() {
  // The choice is stored in the password state itself, so it is still there when that state is
  // drawn again. In any other step the switch has no effect.
  if (auto* password = dynamic_cast<EnterPasswordState*>(loginViewModel()->state().get())) {
    password->setSavePassword(savePasswordSwitch->isOn());
  }
}

bool LoginViewController::textFieldShouldReturn(platform::ui::TextField&) {
  auto& model = loginViewModel();
  // The return key does not pass through the submit button, so the button's enabled check is
  // repeated here.
  if (model->state()->isSubmitEnabled() && !model->isLoading()) model->submit();
  return false;
}

// MARK: Drawing

std::optional<std::string> LoginViewController::shownValue() const {
  // A const method cannot create the model, so it reads the member directly. Without a model the
  // pointer is null, both casts yield null and the result is nullopt.
  auto* state = loginViewModel_ ? loginViewModel_->state().get() : nullptr;
  if (auto* entry = dynamic_cast<TextEntryState*>(state)) return entry->value();
  if (auto* sso = dynamic_cast<SingleSignOnState*>(state)) return sso->server();
  return std::nullopt;
}

void LoginViewController::updateFromViewModel() {
  // The model can ask for a refresh before the views are loaded; there is nothing to draw then.
  if (!textField) return;
  auto& model = loginViewModel();
  auto& state = model->state();
  auto shown = shownValue();
  // The field keeps an empty text where the platform would have none.
  if (textField->text() != shown.value_or("")) textField->setText(shown.value_or(""));
  submitButton->indicator()->setHidden(!model->isLoading());
  submitButton->setEnabled(state->isSubmitEnabled());
  // Only an empty field holds the step back.
  const auto placeholder = textField->placeholder().value_or("");
  // With the placeholder "Password" this reads: the field "Password" is empty: type into it first.
  // Without a placeholder the quoted part and its space drop out.
  submitButton->setDisabledReason("the field " + (placeholder.empty() ? std::string() : "\"" + placeholder + "\" ") +
                                  "is empty: type into it first");
  // Shown only when there is a step to return to, matching what the model's back() accepts.
  backButton->setHidden(state->previous() == nullptr);
  bool initial = dynamic_cast<InitialState*>(state.get()) != nullptr;
  contentView->setHidden(initial);
  contentView->setUserInteractionEnabled(!model->isLoading());
  if (model->error()) {
    // The label's alpha also records whether an error is already showing. The field shakes when an
    // error appears, and not again on later refreshes while it stays visible.
    if (errorLabel->alpha() == 0) shake(*textField);
    errorLabel->setText("\u274C " + *model->error());
    errorLabel->setAlpha(1);
  } else {
    errorLabel->setText("\u274C");
    // Transparent and not hidden: a stack view closes the gap of a hidden view, so the controls
    // would jump each time an error came or went.
    errorLabel->setAlpha(0);
  }
  initializationIndicator->setHidden(!initial);
  sharedDeviceLabel->setOrganization(model->sharedDeviceOrganization());
}

void LoginViewController::applyState(bool animated) {
  // Refreshes the shared parts first; the code after it sets what depends on the kind of step.
  updateFromViewModel();
  auto& state = loginViewModel()->state();
  submitButton->setTitle(state->submitTitle(), ControlState::normal);
  if (dynamic_cast<SingleSignOnState*>(state.get())) {
    textField->setText(shownValue().value_or(""));
    // The server is fixed in this step, so there is nothing to type and the field is hidden.
    textField->setHidden(true);
  } else if (dynamic_cast<TextEntryState*>(state.get())) {
    textField->setText(shownValue().value_or(""));
    textField->setHidden(false);
    if (dynamic_cast<EnterServerState*>(state.get())) {
      textField->setPlaceholder(localizedStringForKey(kServerPlaceholder));
      // Has to be reset explicitly: after going back from the password step the same field would
      // otherwise still mask its text.
      textField->setSecureTextEntry(false);
      textField->setTextContentType("URL");
    } else if (dynamic_cast<EnterUserState*>(state.get())) {
      textField->setPlaceholder(localizedStringForKey("User name or e-mail"));
      textField->setSecureTextEntry(false);
      textField->setTextContentType("username");
    } else if (dynamic_cast<EnterPasswordState*>(state.get())) {
      textField->setPlaceholder(localizedStringForKey("Password"));
      textField->setSecureTextEntry(true);
      textField->setTextContentType("password");
    }
  } else {
    // The initial and logged-in states take no text.
    textField->setHidden(true);
  }
  if (auto* password = dynamic_cast<EnterPasswordState*>(state.get())) {
    // The row needs both conditions: the state must allow saving, and the device must not be
    // shared.
    savePasswordView->setHidden(!password->canSavePassword() || session_->isShared());
    savePasswordSwitch->setOn(password->savePassword());
    savePasswordLabel->setText(savePasswordText());
  } else {
    savePasswordView->setHidden(true);
  }
  if (animated) {
    // Held weakly so that the animation does not keep the view alive after the screen has closed.
    std::weak_ptr<platform::ui::View> root = view();
    platform::ui::View::animate(0.4, 0, 0.5, 0, 0, [root] {
      // Laying out inside the animation block makes the pending constraint changes move instead of
      // jump.
      if (auto view = root.lock()) view->layoutIfNeeded();
    });
  }
}

// Reads the model member directly, so the model must exist already; applyState ensures that. The
// biometry type is consulted only when biometrics can be evaluated, and any type other than the
// two named falls through to the plain label.
std::string LoginViewController::savePasswordText() const {
  auto& biometrics = loginViewModel_->biometrics();
  if (biometrics.canEvaluate()) {
    switch (biometrics.context->biometryType()) {
      case platform::LocalAuthenticationContext::BiometryType::touchID:
        return localizedStringForKey("Store credentials in Touch ID");
      case platform::LocalAuthenticationContext::BiometryType::faceID:
        return localizedStringForKey("Store credentials in Face ID");
      default:
        break;
    }
  }
  return localizedStringForKey("Save password");
}

void LoginViewController::showInitializationFailure() {
  if (!alerts_) return;
  // The alert may outlive the login, so its button holds the model weakly and does nothing once
  // the model is gone. The failed initial state is still current, so the retry submits that same
  // step again.
  std::weak_ptr<LoginViewModel> weak = loginViewModel();
  alerts_->showRetryAlert(localizedStringForKey("Connection failed"), localizedStringForKey("Please try again"),
                          [weak] {
                            auto model = weak.lock();
                            if (model && !model->isLoading()) model->submit();
                          });
}

std::shared_ptr<platform::ui::NavigationController> LoginViewController::loginNavigationController() const {
  return navigationController();
}

std::shared_ptr<platform::ui::ViewController> LoginViewController::loginViewController() { return shared_from_this(); }

}  // namespace brenvold
