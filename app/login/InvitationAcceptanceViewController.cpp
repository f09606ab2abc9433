// SPDX-License-Identifier: Apache-2.0
#include "app/login/InvitationAcceptanceViewController.h"

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/support/StringHelpers.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/core/BrenvoldUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"

namespace brenvold {

using namespace platform::ui;
using brenvoldkit::InviteRequestError;

namespace {

// Runs the screen on which an invited user accepts an invitation and sets a name and password. A
// link's token is decoded first, then a get request checks it against the server's user, and an
// update request sends the form. Answers come back through a forwarder and are matched to the two
// stored requests by identity. After a successful update the server, user and password are saved
// and the login controller is reloaded. The accept button follows isFormValid(), which is asked
// again after each change to the form.
constexpr double kEulaFontSize = 10;
constexpr std::uint32_t kLightEulaTextColor = 0x3C3C3C;

/// The requests hold their delegate strongly; this one holds the screen weakly, so that a request
/// whose answer never clears it does not keep the screen.
class InvitationRequestForwarder final : public brenvoldkit::APIRequestDelegate {
 public:
  explicit InvitationRequestForwarder(std::weak_ptr<InvitationAcceptanceViewController> screen)
      : screen_(std::move(screen)) {}
  void didSucceed(const std::shared_ptr<brenvoldkit::APIRequest>& request, const platform::Json& result) override {
    if (auto screen = screen_.lock()) screen->requestSucceeded(request, result);
  }
  void didFail(const std::shared_ptr<brenvoldkit::APIRequest>& request, const platform::ErrorPtr& error,
               const std::optional<std::string>& message) override {
    if (auto screen = screen_.lock()) screen->requestFailed(request, error, message);
  }

 private:
  std::weak_ptr<InvitationAcceptanceViewController> screen_;
};

// Tests for an empty text only, so a field holding just spaces counts as filled.
bool filled(const TextField& field) { return !field.text().empty(); }

}  // namespace

// Decodes at once, so a link may arrive before or after the view is loaded. A link without a token
// item leaves an earlier token in place.
void InvitationAcceptanceViewController::setUrlComponents(std::optional<platform::URLComponents> components) {
  urlComponents_ = std::move(components);
  decodeToken();
}

void InvitationAcceptanceViewController::decodeToken() {
  if (!urlComponents_) return;
  auto items = urlComponents_->queryItems();
  if (!items) return;
  auto item =
      std::find_if(items->begin(), items->end(), [](const platform::URLQueryItem& i) { return i.name == "token"; });
  if (item == items->end() || !item->value) return;
  auto decoded = InvitationAcceptanceToken::decode(*item->value);
  if (!decoded.ok()) {
    using Failure = InvitationAcceptanceToken::DecodeFailure;
    // A link that names no safe server is refused like one that cannot be read as JSON.
    if (decoded.error() == Failure::notJson || decoded.error() == Failure::unsafeHost) showError(nullptr, std::nullopt);
    return;
  }
  token = decoded.value();
  // Before the view is loaded the request is left to viewDidAppear, which sends it when none is
  // held.
  if (isViewLoaded()) loadInvitation();
  // Fills only an empty field, so a second link does not overwrite a name already typed.
  if (usernameTextField->text().empty()) usernameTextField->setText(token->email.value_or(""));
}

// Any stored key counts, whatever its text. An enrolled device cannot accept an invitation, as
// isFormValid shows.
bool InvitationAcceptanceViewController::isDeviceEnrolled() const {
  return services_.settings->managedDeviceKey().has_value();
}

std::string InvitationAcceptanceViewController::userUuid() const {
  return token ? token->userUUID.value_or("") : std::string();
}

// shared_from_this needs the screen to be owned by a shared_ptr already, so no request may be
// built in a constructor. Each request gets its own forwarder.
std::shared_ptr<brenvoldkit::APIRequestDelegate> InvitationAcceptanceViewController::requestDelegate() {
  return std::make_shared<InvitationRequestForwarder>(
      std::static_pointer_cast<InvitationAcceptanceViewController>(shared_from_this()));
}

void InvitationAcceptanceViewController::loadInvitation() {
  // The token's fields are optional, and all three are dereferenced below, so a link lacking one
  // ends in the general error text.
  if (!token || !token->host || !token->userUUID || !token->password) return showError(nullptr, std::nullopt);
  // Stored before it is sent, because requestSucceeded and requestFailed recognise an answer by
  // comparing it with this pointer.
  invitationGetRequest = std::make_shared<brenvoldkit::InvitationGetRequest>(*token->host, *token->userUUID,
                                                                             *token->password, requestDelegate());
  if (auto api = services_.session->brenvoldApi()) api->get(invitationGetRequest);
}

void InvitationAcceptanceViewController::requestSucceeded(const std::shared_ptr<brenvoldkit::APIRequest>& request,
                                                          const platform::Json& result) {
  // The null test matters, since a null request would equal an empty field and pass for an answer.
  // An answer to a request that has been replaced since matches neither field and is ignored.
  if (request && request == invitationUpdateRequest) {
    // Cleared first, so that a repeated answer to the same request does not finish the acceptance
    // twice.
    invitationUpdateRequest.reset();
    finishAcceptance();
  } else if (request && request == invitationGetRequest) {
    invitationGetRequest.reset();
    // end() doubles as "no user", both for a result that is not an object and for one without that
    // key.
    const auto user = result.is_object() ? result.find("user") : result.end();
    // True only when the key holds a string equal to the expected text. A missing expectation is
    // no match, so a token without an email is shown as expired as well.
    auto matches = [&](const char* key, const std::optional<std::string>& expected) {
      if (user == result.end() || !user->is_object() || !expected) return false;
      auto value = user->find(key);
      return value != user->end() && value->is_string() && value->get<std::string>() == *expected;
    };
    if (!matches("email", token ? token->email : std::nullopt) ||
        !matches("uuid", token ? token->userUUID : std::nullopt)) {
      showError(InviteRequestError::make(InviteRequestError::Kind::invitationExpired), std::nullopt);
    }
  }
}

void InvitationAcceptanceViewController::requestFailed(const std::shared_ptr<brenvoldkit::APIRequest>& request,
                                                       const platform::ErrorPtr& error,
                                                       const std::optional<std::string>& message) {
  // Failures of replaced requests are dropped here, because showError would clear the password and
  // stop the activity indicator of the current attempt.
  if (!request || (request != invitationUpdateRequest && request != invitationGetRequest)) return;
  showError(error, message);
}

bool InvitationAcceptanceViewController::isFormValid() const {
  // Comes first, so on an enrolled device the accept button stays disabled whatever the form
  // holds.
  if (isDeviceEnrolled()) return false;
  // The user name is required too: an acceptance without one would use up the invitation and
  // leave nothing to sign in with.
  if (!filled(*lastNameTextField) || !filled(*passwordTextField) || !filled(*firstNameTextField) ||
      !filled(*usernameTextField)) {
    return false;
  }
  return isEULAAccepted;
}

void InvitationAcceptanceViewController::acceptInvitation() {
  // Checked again although the button is disabled for an invalid form: the return key also leads
  // here, and the token's host and uuid are dereferenced below.
  if (!token || !token->userUUID || !token->host || !isFormValid()) return;
  brenvoldkit::BVInvitation invitation;
  // The link's password goes along as the old one; the typed one replaces it.
  invitation.oldPassword = token->password;
  invitation.newPassword = passwordTextField->text();
  invitation.userName = usernameTextField->text();
  invitation.firstName = firstNameTextField->text();
  invitation.lastName = lastNameTextField->text();
  invitation.email = token->email;
  invitationUpdateRequest =
      brenvoldkit::InvitationUpdateRequest::create(invitation, *token->host, *token->userUUID, requestDelegate());
  if (auto api = services_.session->brenvoldApi()) api->update(invitationUpdateRequest);
  acceptActivityIndicator->startAnimating();
}

// Runs after the server has taken the update. The address, user and password are stored before the
// reload, so that the controller built by it finds them.
void InvitationAcceptanceViewController::finishAcceptance() {
  if (!filled(*usernameTextField) || !filled(*passwordTextField) || !token) return;
  acceptButton->setEnabled(false);
  acceptActivityIndicator->stopAnimating();
  services_.settings->setCurrentUrl(token->host);
  services_.settings->setCurrentUser(usernameTextField->text());
  const auto& session = services_.session;
  // Uses the same user and host as the settings above, so the password can be found again with
  // those two values.
  if (token->host) session->savePassword(passwordTextField->text(), usernameTextField->text(), *token->host);
  session->reloadControllerAnimated(true);
}

// Picks the text in a fixed order: a message from the server call first, then the description of
// an invitation error, then the session's login error. An expired invitation gets an alert in
// place of the label.
void InvitationAcceptanceViewController::showError(const platform::ErrorPtr& error,
                                                   const std::optional<std::string>& message) {
  // Emptied before isFormValid() is asked, so the button ends up disabled and the user has to type
  // a password again before the next attempt.
  passwordTextField->setText("");
  acceptButton->setEnabled(isFormValid());
  acceptActivityIndicator->stopAnimating();
  if (message) return errorLabel->setText(*message);
  if (auto kind = brenvoldkit::inviteRequestErrorKind(error)) {
    const std::string description = error->localizedDescription();
    if (*kind != InviteRequestError::Kind::invitationExpired) return errorLabel->setText(description);
    auto alert = std::make_shared<AlertController>(std::nullopt, description, AlertController::Style::alert);
    alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("GoToLogin"), AlertAction::Style::default_,
                                                   [weak = weak_from_this()](AlertAction&) {
                                                     // The screen presents the alert and the alert holds
                                                     // this action, so a strong capture would tie them in
                                                     // a cycle.
                                                     if (auto self = weak.lock()) self->dismiss(true);
                                                   }));
    present(alert, true);
    return;
  }
  // A missing message and an empty one both lead to the "unknown error" text.
  const std::string text = services_.session->loginErrorMessage().value_or("");
  errorLabel->setText(text.empty() ? localizedStringForKey("Login failed: Unknown error") : text);
}

platform::AttributedString InvitationAcceptanceViewController::eulaLinkText() const {
  platform::Font font = eulaLinkLabel ? eulaLinkLabel->font() : platform::Font::systemFont(kEulaFontSize);
  const std::string text = localizedStringForKey("InvitationAcceptEULA");
  platform::TextAttributes base;
  base.font = font;
  platform::AttributedString styled(text, base);
  if (auto at = text.find("EULA"); at != std::string::npos) {
    auto configuration = services_.session->configuration();
    platform::TextAttributes link;
    link.foregroundColor = configuration ? configuration->tintColor() : platform::Color::whiteColor();
    link.underlineStyle = 1;
    styled.addAttributes(link, at, 4);
  }
  return styled;
}

// The decoded host is a bare origin without a trailing slash, so the path can be appended
// directly. Language "de" gives EULA_DE.pdf; any other language, or none, gives EULA_EN.pdf.
std::optional<platform::URL> InvitationAcceptanceViewController::eulaUrl() const {
  if (!token || !token->host) return std::nullopt;
  const bool german = platform::Locale::current().languageCode() == std::optional<std::string>("de");
  return platform::URL::fromString(*token->host + "/brenvold/docs/EULA_" + (german ? "DE" : "EN") + ".pdf");
}

// Nests the views: form in wrapper, wrapper in scroll view, scroll view in the root view. The
// keyboard code moves the content through that scroll view, so new form elements belong in the
// form view.
void InvitationAcceptanceViewController::loadView() {
  ViewController::loadView();
  const std::vector<std::pair<std::shared_ptr<TextField>, const char*>> fields{{firstNameTextField, "firstName"},
                                                                               {lastNameTextField, "lastName"},
                                                                               {usernameTextField, "username"},
                                                                               {passwordTextField, "password"}};
  for (const auto& [field, name] : fields) {
    field->setAccessibilityIdentifier(name);
    formView->addSubview(field);
  }
  passwordTextField->setSecureTextEntry(true);
  acceptEULAButton->setAccessibilityIdentifier("acceptEULA");
  acceptButton->setTitle(localizedStringForKey("Accept invitation"));
  acceptEulaLabel->setText(localizedStringForKey("I accept the EULA"));
  for (const auto& v : std::vector<std::shared_ptr<View>>{acceptEULAButton, acceptEulaLabel, eulaLinkLabel, errorLabel,
                                                          acceptButton, acceptActivityIndicator}) {
    formView->addSubview(v);
  }
  wrapperView->addSubview(logoView);
  wrapperView->addSubview(formView);
  wrapperView->addSubview(versionLabel);
  wrapperView->addSubview(startFooterLabel);
  scrollView->addSubview(wrapperView);
  view()->addSubview(scrollView);
}

void InvitationAcceptanceViewController::viewDidLoad() {
  acceptButton->setBackgroundImage(Image::named("LoginButtonNormal"), ControlState::normal);
  acceptButton->setBackgroundImage(Image::named("LoginButtonDisabled"), ControlState::disabled);
  acceptButton->setBackgroundImage(Image::named("LoginButtonHighlighted"), ControlState::highlighted);
  auto configuration = services_.session->configuration();
  const bool light = configuration && configuration->theme() == Theme::light;
  acceptEULAButton->setBackgroundImage(Image::named("CheckboxActiveNormal"), ControlState::selected);
  // The combined state needs its own image, so that a ticked box keeps its tick while it is
  // pressed.
  acceptEULAButton->setBackgroundImage(Image::named("CheckboxActiveNormal"),
                                       ControlState::selected | ControlState::highlighted);
  const auto inactive = Image::named(light ? "CheckboxInactiveNormal" : "cb_inactive_default_opaque");
  acceptEULAButton->setBackgroundImage(inactive, ControlState::normal);
  acceptEULAButton->setBackgroundImage(inactive, ControlState::highlighted);
  acceptEULAButton->sizeToFit();
  // The form starts empty, so this disables the button until the fields are filled and the EULA is
  // accepted.
  acceptButton->setEnabled(isFormValid());

  errorLabel->setText("");
  eulaLinkLabel->setAttributedText(eulaLinkText());
  // Named: a bare number on the screen says nothing of what it is.
  versionLabel->setAccessibilityIdentifier("version");
  versionLabel->setText(brenvoldkit::bundleVersion(platform::Bundle::main()));
  if (configuration) startFooterLabel->setText(configuration->startFooter());
  eulaLinkLabel->setUserInteractionEnabled(true);
  // Captures the bare pointer, because the screen holds the label and the label holds the
  // recognizer: a strong capture would be a cycle.
  eulaLinkLabel->addGestureRecognizer(std::make_shared<GestureRecognizer>(
      GestureRecognizer::Kind::tap, [this](GestureRecognizer&) { eulaLabelTaped(); }));

  for (const auto& field : {firstNameTextField, lastNameTextField, usernameTextField, passwordTextField}) {
    // The screen is its fields' delegate, so that the return key reaches textFieldShouldReturn.
    field->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this()));
    field->addTarget(ControlEvent::editingChanged, [this] { textFieldChanged(); });
  }
  acceptButton->addTarget(ControlEvent::touchUpInside, [this] { acceptInvitation(); });
  acceptEULAButton->addTarget(ControlEvent::touchUpInside, [this] { toggleEulaAccepted(); });

  if (!configuration) return;
  if (light) {
    view()->setBackgroundColor(platform::Color::whiteColor());
    acceptEulaLabel->setTextColor(colorWithRGBHex(kLightEulaTextColor));
  } else if (logoView->image()) {
    // As a template the logo is drawn in the view's tint colour and loses its own colours; this is
    // done for themes other than the light one.
    logoView->setImage(logoView->image()->withRenderingMode(Image::RenderingMode::alwaysTemplate));
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  // The notification center is shared by the whole process and can outlive the screen, so its
  // observers hold the screen weakly.
  auto weak = std::weak_ptr<InvitationAcceptanceViewController>(
      std::static_pointer_cast<InvitationAcceptanceViewController>(shared_from_this()));
  keyboardObservers_.push_back(
      center.addObserver(Keyboard::willShowNotification, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
      }));
  keyboardObservers_.push_back(
      center.addObserver(Keyboard::willHideNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->keyboardWillHide();
      }));
}

void InvitationAcceptanceViewController::viewDidAppear(bool) {
  // Skipped when decodeToken has already sent the request for a loaded view and it is still held.
  if (token && !invitationGetRequest) loadInvitation();
  usernameTextField->setText(token ? token->email.value_or("") : std::string());
  // Tells the user why the accept button stays disabled on this device.
  if (isDeviceEnrolled()) {
    auto alert = std::make_shared<AlertController>(std::nullopt, localizedStringForKey("InvitationDeviceIsEnrolled"),
                                                   AlertController::Style::alert);
    alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("OK"), AlertAction::Style::default_));
    present(alert, true);
  }
}

void InvitationAcceptanceViewController::textFieldChanged() { acceptButton->setEnabled(isFormValid()); }

// The flag is what isFormValid reads and the button's selected state only mirrors it, so both
// change here, before the form is judged again.
void InvitationAcceptanceViewController::toggleEulaAccepted() {
  isEULAAccepted = !isEULAAccepted;
  acceptEULAButton->setSelected(isEULAAccepted);
  acceptButton->setEnabled(isFormValid());
}

void InvitationAcceptanceViewController::eulaLabelTaped() {
  auto url = eulaUrl();
  // No token or no host means there is no document to show, and the tap does nothing.
  if (!url) return;
  auto sheet = std::make_shared<platform::web::SafariViewController>(*url);
  sheet->setDelegate(std::dynamic_pointer_cast<platform::web::SafariViewControllerDelegate>(shared_from_this()));
  present(sheet, true);
}

void InvitationAcceptanceViewController::safariViewControllerDidFinish(platform::web::SafariViewController& sheet) {
  sheet.dismiss(true);
}

// Return moves through first name, last name, user name and password. On the password it acts like
// the accept button, but only for a valid form; otherwise the focus stays there.
bool InvitationAcceptanceViewController::textFieldShouldReturn(TextField& field) {
  if (&field == firstNameTextField.get()) {
    lastNameTextField->becomeFirstResponder();
  } else if (&field == lastNameTextField.get()) {
    usernameTextField->becomeFirstResponder();
  } else if (&field == usernameTextField.get()) {
    passwordTextField->becomeFirstResponder();
  } else if (&field == passwordTextField.get() && isFormValid()) {
    acceptInvitation();
  }
  return true;
}

void InvitationAcceptanceViewController::keyboardWillShow(const platform::Notification& notification) {
  auto frame = Keyboard::frame(notification.userInfo, Keyboard::frameBeginUserInfoKey);
  // Without a frame in the notification the height is 0 and the insets stay empty.
  const double height = frame ? frame->size.height : 0;
  EdgeInsets insets;
  insets.bottom = height;
  scrollView->setContentInset(insets);
  scrollView->setScrollIndicatorInsets(insets);
  Rect visible = view()->frame();
  // With a view 800 high and a keyboard 300 high, the rectangle left is 500 high.
  visible.size.height -= height;
  if (visible.contains(wrapperView->frame().origin)) scrollView->scrollRectToVisible(formView->frame(), true);
}

// Puts both insets back to zero, undoing keyboardWillShow; leaving one out would keep a gap under
// the content or a shortened scroll indicator.
void InvitationAcceptanceViewController::keyboardWillHide() {
  scrollView->setContentInset({});
  scrollView->setScrollIndicatorInsets({});
}

}  // namespace brenvold
