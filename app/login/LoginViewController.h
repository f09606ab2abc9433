// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/login/LoginCoordinator.h"
#include "app/login/LoginTheme.h"
#include "app/login/LoginViewModel.h"
#include "app/login/LoginWidgets.h"
#include "app/login/ShortcutItemHelperHolder.h"
#include "app/session/ApplicationDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/StackView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The application's first screen: one text field that steps through server, user and password,
/// the submit and back buttons, the save-password row, the error line and the shared device's
/// organization. The login logic is the view model's; this screen forwards and redraws.
class LoginViewController : public platform::ui::ViewController,
                            public LoginViewModelDelegate,
                            public platform::ui::TextFieldDelegate,
                            public ShortcutItemHelperHolder,
                            public LoginScreen {
 public:
  /// The storyboard whose initial scene is this screen.
  static constexpr const char* kStoryboardName = "Login";
  /// Registers the "Login" storyboard (initial scene and scene "LoginViewController") with the
  /// screen's segues to the terms screen and the data-collection notice; each screen made acts
  /// through what `services` hands out then.
  static void registerStoryboard(const LoginServicesSource& services,
                                 const LoginViewModel::MainScreenFactory& mainScreen);

  LoginViewController(LoginServices services, LoginViewModel::MainScreenFactory mainScreen);

  // Outlets (the interface file's views).
  std::shared_ptr<platform::ui::ImageView> logoView;
  std::shared_ptr<platform::ui::StackView> contentView;
  std::shared_ptr<platform::ui::TextField> textField;
  std::shared_ptr<platform::ui::StackView> savePasswordView;
  std::shared_ptr<platform::ui::Label> savePasswordLabel;
  std::shared_ptr<platform::ui::Switch> savePasswordSwitch;
  std::shared_ptr<platform::ui::Button> backButton;
  std::shared_ptr<AsyncButton> submitButton;
  std::shared_ptr<platform::ui::Label> errorLabel;
  std::shared_ptr<SharedDeviceLabel> sharedDeviceLabel;
  std::shared_ptr<platform::ui::Label> versionLabel;
  std::shared_ptr<platform::ui::Label> footerLabel;
  std::shared_ptr<platform::ui::ActivityIndicatorView> initializationIndicator;
  std::shared_ptr<platform::ui::LayoutConstraint> keyboardConstraint;

  std::shared_ptr<ShortcutItemHelper> shortcutItemHelper() const override { return shortcutItemHelper_; }
  void setShortcutItemHelper(std::shared_ptr<ShortcutItemHelper> helper) override {
    shortcutItemHelper_ = std::move(helper);
  }
  const std::shared_ptr<LoginViewModel>& loginViewModel();
  const LoginTheme& theme() const { return theme_; }
  const std::unique_ptr<AlertsHelper>& alerts() const { return alerts_; }
  std::string savePasswordText() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  // Actions.
  void onBackButtonPressed();
  void onSubmitButtonPressed();
  void onTextFieldChanged();
  void onSavePasswordSwitchValueChanged();
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

  // LoginViewModelDelegate.
  void performSegue(const std::string& identifier, const std::any& sender) override;
  void updateFromViewModel() override;
  void applyState(bool animated) override;
  void showInitializationFailure() override;
  std::shared_ptr<platform::ui::NavigationController> loginNavigationController() const override;
  std::shared_ptr<platform::ui::ViewController> loginViewController() override;

 private:
  std::optional<std::string> shownValue() const;
  void setUpVersionAndFooter();

  std::shared_ptr<LoginCoordinator> session_;
  std::shared_ptr<LoginSettings> settings_;
  LoginViewModel::MainScreenFactory mainScreen_;
  std::shared_ptr<ShortcutItemHelper> shortcutItemHelper_;
  std::shared_ptr<LoginViewModel> loginViewModel_;
  LoginTheme theme_;
  std::unique_ptr<KeyboardHelper> keyboard_;
  std::unique_ptr<AlertsHelper> alerts_;
};

}  // namespace brenvold
