// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/files/ShareManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

namespace brenvold {

/// The single-sign-on credential screen: the password that single-sign-on shares use with the
/// signed-in user's name. Saving stores it for the signed-in user (whatever the user-name field
/// says), reloads the shares when it was stored, and closes the screen. The password shows
/// masked. Main thread.
class FilesSingleSignOnViewController : public platform::ui::TableViewController {
 public:
  explicit FilesSingleSignOnViewController(std::shared_ptr<ShareManager> shareManager);

  const std::shared_ptr<platform::ui::Label>& usernameLabel() const { return usernameLabel_; }
  const std::shared_ptr<platform::ui::Label>& passwordLabel() const { return passwordLabel_; }
  const std::shared_ptr<platform::ui::TextField>& usernameTextField() const { return usernameTextField_; }
  const std::shared_ptr<platform::ui::TextField>& passwordTextField() const { return passwordTextField_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void saveButtonPressed();
  void saveCredentials();

  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView& tableView, int section) override;

 private:
  std::shared_ptr<ShareManager> shareManager_;
  std::shared_ptr<platform::ui::Label> usernameLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> passwordLabel_ = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::TextField> usernameTextField_ = std::make_shared<platform::ui::TextField>();
  std::shared_ptr<platform::ui::TextField> passwordTextField_ = std::make_shared<platform::ui::TextField>();
};

}  // namespace brenvold
