// SPDX-License-Identifier: Apache-2.0
// Stands in for the login screen until it exists: a plain form that logs in through the session
// and shows the main container.
#include "app/login/LoginScenes.h"

#include <memory>

#include "app/shell/AppSettings.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ShellSession.h"
#include "app/shell/ShortcutItemHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"

namespace brenvold {
namespace {

using platform::ui::Rect;

class PlaceholderLoginViewController : public platform::ui::ViewController, public ShortcutItemHelperHolder {
 public:
  void setShortcutItemHelper(std::shared_ptr<ShortcutItemHelper> helper) override { helper_ = std::move(helper); }

  void loadView() override {
    ViewController::loadView();
    setTitle("Login");
    const auto field = [this](const char* name, double y, bool secure) {
      auto input = std::make_shared<platform::ui::TextField>(Rect(20, y, 280, 30));
      input->setAccessibilityIdentifier(name);
      input->setPlaceholder(std::string(name));
      input->setSecureTextEntry(secure);
      view()->addSubview(input);
      return input;
    };
    server_ = field("server", 100, false);
    user_ = field("user", 140, false);
    password_ = field("password", 180, true);
    if (auto preset = AppSettings::instance()->currentUrl()) server_->setText(*preset);
    login_ = std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system, Rect(20, 230, 280, 40));
    login_->setTitle("Login");
    login_->addTarget(platform::ui::ControlEvent::touchUpInside, [this] { logIn(); });
    view()->addSubview(login_);
    message_ = std::make_shared<platform::ui::Label>(Rect(20, 280, 280, 40));
    message_->setNumberOfLines(0);
    view()->addSubview(message_);
  }

 private:
  void logIn() {
    message_->setText(std::nullopt);
    login_->setEnabled(false);
    std::weak_ptr<ViewController> weak = weak_from_this();
    ShellSession::shared()->loginWithUser(
        user_->text(), password_->text(), server_->text(),
        [weak](bool succeeded, const std::string& message) {
          auto self = std::static_pointer_cast<PlaceholderLoginViewController>(weak.lock());
          if (self) self->loggedIn(succeeded, message);
        });
  }

  void loggedIn(bool succeeded, const std::string& message) {
    login_->setEnabled(true);
    if (!succeeded) {
      message_->setText(message);
      return;
    }
    password_->setText({});
    auto main = std::make_shared<MainViewController>();
    main->setShortcutItemHelper(helper_);
    if (auto navigation = navigationController()) navigation->pushViewController(main, true);
  }

  std::shared_ptr<ShortcutItemHelper> helper_;
  std::shared_ptr<platform::ui::TextField> server_;
  std::shared_ptr<platform::ui::TextField> user_;
  std::shared_ptr<platform::ui::TextField> password_;
  std::shared_ptr<platform::ui::Button> login_;
  std::shared_ptr<platform::ui::Label> message_;
};

}  // namespace

void registerLoginScenes() {
  const auto factory = [] { return std::make_shared<PlaceholderLoginViewController>(); };
  platform::ui::Storyboard::registerInitialScene("Login", factory);
  platform::ui::Storyboard::registerScene("Login", "LoginViewController", factory);
}

}  // namespace brenvold
