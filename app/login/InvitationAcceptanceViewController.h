// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/login/InvitationAcceptanceToken.h"
#include "app/login/InvitationLinkScreen.h"
#include "app/login/LoginCoordinator.h"
#include "kit/core/InvitationRequests.h"
#include "platform/foundation/AttributedString.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URLComponents.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/web/SafariViewController.h"

namespace brenvold {

/// Accepting an invitation link: checks that the invitation is still valid, takes the new user's
/// names and password and the licence agreement, sends the acceptance and returns to the login
/// screen with the new credentials stored.
class InvitationAcceptanceViewController : public platform::ui::ViewController,
                                           public platform::ui::TextFieldDelegate,
                                           public platform::web::SafariViewControllerDelegate,
                                           public InvitationLinkScreen {
 public:
  // The name has to match the storyboard whose initial screen the application delegate addresses
  // through InvitationLinkScreen.
  static constexpr const char* kStoryboard = "Invitation";

  // The pair is held from construction on. A later setLoginServices fills the slots for screens
  // made afterwards and does not reach the pair handed in here.
  explicit InvitationAcceptanceViewController(LoginServices services) : services_(std::move(services)) {}

  // This view and the ones below are created together with the controller, so their pointers are
  // non-null even before loadView runs. Code that touches a label or field early therefore needs
  // no null check, though it may be working on a view that is not yet in the view tree.
  std::shared_ptr<platform::ui::ImageView> logoView = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::Label> acceptEulaLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::TextField> firstNameTextField = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::TextField> lastNameTextField = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::TextField> usernameTextField = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::TextField> passwordTextField = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::Button> acceptButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::View> formView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> wrapperView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::ScrollView> scrollView = std::make_shared<platform::ui::ScrollView>();
  std::shared_ptr<platform::ui::Label> errorLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> acceptActivityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray);
  std::shared_ptr<platform::ui::Label> versionLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> startFooterLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> acceptEULAButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::Label> eulaLinkLabel = std::make_shared<platform::ui::Label>();

  // Stays empty until a link has been decoded. Since userUuid answers with an empty string in that
  // state, callers have to treat an empty uuid as "no invitation".
  std::optional<InvitationAcceptanceToken> token;
  // Starts as false, so a newly made screen asks for the agreement again and isFormValid cannot
  // hold before it is given.
  bool isEULAAccepted = false;
  // Null until the request is made. The acceptance and the lookup of the invitation have separate
  // members, while requestSucceeded and requestFailed serve both and receive the request as a
  // parameter to tell them apart.
  std::shared_ptr<brenvoldkit::InvitationUpdateRequest> invitationUpdateRequest;
  std::shared_ptr<brenvoldkit::InvitationGetRequest> invitationGetRequest;

  // Returns a reference to the member, so it is valid only while the controller lives and shows
  // the new value after the next setUrlComponents.
  const std::optional<platform::URLComponents>& urlComponents() const { return urlComponents_; }
  /// Decodes the link's token (see `decodeToken`).
  void setUrlComponents(std::optional<platform::URLComponents> components);
  // Entry point for callers that know the screen only as an InvitationLinkScreen. The explicit
  // optional selects the other overload; passing the plain components on would match this one
  // again and recurse without end.
  void setUrlComponents(const platform::URLComponents& components) override {
    setUrlComponents(std::optional<platform::URLComponents>(components));
  }
  /// The invited user's uuid; empty without a token.
  std::string userUuid() const override;
  platform::AttributedString eulaLinkText() const;
  std::optional<platform::URL> eulaUrl() const;
  /// Acceptance is possible: not on an enrolled device, every field filled, the licence accepted.
  bool isFormValid() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool textFieldShouldReturn(platform::ui::TextField& textField) override;
  void safariViewControllerDidFinish(platform::web::SafariViewController& controller) override;

  void loadInvitation();
  void acceptInvitation();
  void toggleEulaAccepted();
  void eulaLabelTaped();
  void textFieldChanged();
  /// The failure display: resets the form, then shows the message, the error or the login error.
  void showError(const platform::ErrorPtr& error, const std::optional<std::string>& message);

  // The requests' outcomes.
  void requestSucceeded(const std::shared_ptr<brenvoldkit::APIRequest>& request, const platform::Json& result);
  // Takes the error and the optional text in the same order as showError. The text may be nullopt,
  // in which case the error has to supply the description.
  void requestFailed(const std::shared_ptr<brenvoldkit::APIRequest>& request, const platform::ErrorPtr& error,
                     const std::optional<std::string>& message);

 private:
  // Takes no argument and works on the stored link, so urlComponents_ has to be assigned before
  // the call.
  void decodeToken();
  void finishAcceptance();
  // Showing needs the notification because the keyboard's geometry travels in it; hiding needs no
  // such data.
  void keyboardWillShow(const platform::Notification& notification);
  void keyboardWillHide();
  // The controller does not derive from APIRequestDelegate itself, so the requests are given a
  // separate object for reporting their outcomes.
  std::shared_ptr<brenvoldkit::APIRequestDelegate> requestDelegate();
  bool isDeviceEnrolled() const;

  // Shared ownership keeps the coordinator and the settings alive for as long as this screen
  // exists, even after the slots have been given others.
  LoginServices services_;
  std::optional<platform::URLComponents> urlComponents_;
  // Declared last and so destroyed first: the tokens go before the services and the views that the
  // keyboard handlers may use.
  std::vector<platform::NotificationCenter::ObserverToken> keyboardObservers_;
};

}  // namespace brenvold
