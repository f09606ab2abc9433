// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/login/LoginCoordinator.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The home screen of a device shared between people: who is signed in, on which device and for
/// which organisation, and "Logout from device". Right after a sign-in it waits about twenty
/// seconds, asking the server for a full policy refresh, before the menu and logout are offered.
class SharedDeviceMainScreenController : public platform::ui::ViewController {
 public:
  static constexpr platform::Seconds kCountdownStep{10.0};
  static constexpr double kEndAnimationDuration = 1.5;
  static constexpr double kSmallPhoneContentHeight = 520;

  explicit SharedDeviceMainScreenController(std::shared_ptr<LoginCoordinator> session) : session_(std::move(session)) {}

  std::shared_ptr<platform::ui::Button> logoutButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::ImageView> logoImageView = std::make_shared<platform::ui::ImageView>();
  std::shared_ptr<platform::ui::Label> sharedDeviceLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::View> countdownView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> infoView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> loadingIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray);
  std::shared_ptr<platform::ui::Label> userLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> deviceLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> organizationLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> menuButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::TextView> countdownTextView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::TextView> infoTextView = std::make_shared<platform::ui::TextView>();
  std::shared_ptr<platform::ui::LayoutConstraint> viewHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> userNameHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> deviceNameHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> organizationNameHeightConstraint;

  /// The session state the screen reads; the login session's when not set.
  std::shared_ptr<NewerSession> dataManagerModern;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  /// Posts the logout notification with this screen as its object.
  virtual void logout();
  virtual void endCountdown();
  virtual void styleLogoutButton();
  void menuButtonPressed();

 private:
  std::shared_ptr<NewerSession> modern() const;
  void beginCountdown();
  void refreshPolicy();
  void setTopViewInteraction(bool enabled);

  std::shared_ptr<LoginCoordinator> session_;
};

}  // namespace brenvold
