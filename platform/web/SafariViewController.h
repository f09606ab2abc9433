// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

namespace platform::web {

class SafariViewController;

/// Hears when the user is done with an in-app browser sheet.
class SafariViewControllerDelegate {
 public:
  virtual ~SafariViewControllerDelegate() = default;
  /// The user tapped "Done"; the presenter dismisses the sheet.
  virtual void safariViewControllerDidFinish(SafariViewController& controller) { (void)controller; }
};

/// An in-app browser sheet for one address: a page area that loads `url` when it first appears and
/// a "Done" button. It dismisses nothing itself; "Done" goes to the delegate.
class SafariViewController : public ui::ViewController {
 public:
  explicit SafariViewController(URL url);

  const URL& url() const { return url_; }
  const std::shared_ptr<WebView>& webView() const { return webView_; }
  std::shared_ptr<SafariViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SafariViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;
  void viewDidAppear(bool animated) override;
  /// The "Done" button.
  void done();

 private:
  URL url_;
  std::shared_ptr<WebView> webView_ = std::make_shared<WebView>();
  std::shared_ptr<ui::Button> doneButton_ = std::make_shared<ui::Button>(ui::Button::ButtonType::system);
  std::weak_ptr<SafariViewControllerDelegate> delegate_;
  bool loaded_ = false;
};

}  // namespace platform::web
