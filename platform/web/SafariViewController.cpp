// SPDX-License-Identifier: Apache-2.0
#include "platform/web/SafariViewController.h"

namespace platform::web {

// Shows one address under a "Done" button, loads it on first appearance and passes the tap to a
// weakly held delegate.
SafariViewController::SafariViewController(URL url) : url_(std::move(url)) {}

void SafariViewController::loadView() {
  ui::ViewController::loadView();
  doneButton_->setTitle("Done");
  doneButton_->addTarget(ui::ControlEvent::touchUpInside, [this] { done(); });
  view()->addSubview(doneButton_);
  view()->addSubview(webView_);
}

void SafariViewController::viewDidAppear(bool) {
  // Appearing again, say after a covering screen has gone, must not reload the page.
  if (loaded_) return;
  loaded_ = true;
  webView_->load(URLRequest(url_));
}

void SafariViewController::done() {
  if (auto delegate = delegate_.lock()) delegate->safariViewControllerDidFinish(*this);
}

}  // namespace platform::web
