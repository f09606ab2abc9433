// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/login/LoginCoordinator.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/URLRequest.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/WebView.h"

namespace brenvold {

/// What both web logins share: a web view whose pages the user passes through, a cancel action
/// that ends the pending login, a failed load shown with a retry, and the one hand-over of the
/// server's cookies to the session coordinator.
class WebLoginViewController : public platform::ui::ViewController, public platform::web::NavigationDelegate {
 public:
  static constexpr platform::Seconds kStartPageTimeout{60.0};

  explicit WebLoginViewController(std::shared_ptr<LoginCoordinator> session) : session_(std::move(session)) {}

  std::shared_ptr<platform::web::WebView> webView = std::make_shared<platform::web::WebView>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::gray);
  std::shared_ptr<platform::ui::Label> errorLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> retryButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::Button> cancelButton = std::make_shared<platform::ui::Button>();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void didFailProvisionalNavigation(platform::web::WebView& webView, const platform::ErrorPtr& error) override;

  /// Leaves the sign-in: the screen goes and the pending login fails.
  void cancel();
  /// Loads the start page again.
  void retry();
  /// Whether the login was handed over or cancelled.
  bool isFinished() const { return finished_; }

 protected:
  /// Loads the start page; nothing when there is none.
  virtual void loadStartPage() = 0;
  /// Shows `request` in the web view with the indicator turning.
  void startLoading(const platform::URLRequest& request);
  /// Dismisses the screen, then hands `server` and its cookies to the coordinator (once).
  void finishLogin(std::string server, std::vector<platform::HTTPCookie> serverCookies);
  const std::shared_ptr<LoginCoordinator>& session() const { return session_; }

 private:
  std::shared_ptr<LoginCoordinator> session_;
  bool finished_ = false;
};

}  // namespace brenvold
