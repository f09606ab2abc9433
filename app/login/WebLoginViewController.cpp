// SPDX-License-Identifier: Apache-2.0
#include "app/login/WebLoginViewController.h"

#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

using namespace platform::ui;

// Carries the life of a web login screen: it builds the views, loads the start page on appearing,
// offers a retry after a failed load and reports one outcome. Subclasses supply loadStartPage()
// and call startLoading() and finishLogin(). cancel() and finishLogin() both set `finished_`
// before dismissing, so the first one wins and the coordinator hears a single result.
void WebLoginViewController::loadView() {
  ViewController::loadView();
  webView->setAccessibilityIdentifier("page");
  errorLabel->setNumberOfLines(0);
  errorLabel->setHidden(true);
  retryButton->setTitle(localizedStringForKey("Retry"));
  retryButton->setHidden(true);
  cancelButton->setTitle(localizedStringForKey("Cancel"));
  for (const auto& v :
       std::vector<std::shared_ptr<View>>{cancelButton, webView, activityIndicator, errorLabel, retryButton}) {
    view()->addSubview(v);
  }
}

void WebLoginViewController::viewDidLoad() {
  setModalInPresentation(true);
  // shared_from_this() needs the screen to be owned by a shared_ptr already, so this cannot move
  // to the constructor.
  webView->setNavigationDelegate(std::dynamic_pointer_cast<platform::web::NavigationDelegate>(shared_from_this()));
  // The handlers capture plain `this`; a shared pointer would form a cycle, since the screen owns
  // its buttons.
  cancelButton->addTarget(ControlEvent::touchUpInside, [this] { cancel(); });
  retryButton->addTarget(ControlEvent::touchUpInside, [this] { retry(); });
}

void WebLoginViewController::viewDidAppear(bool) { loadStartPage(); }

void WebLoginViewController::startLoading(const platform::URLRequest& request) {
  // Clears what an earlier failed load left on screen.
  errorLabel->setHidden(true);
  retryButton->setHidden(true);
  activityIndicator->startAnimating();
  webView->load(request);
}

void WebLoginViewController::didFailProvisionalNavigation(platform::web::WebView&, const platform::ErrorPtr& error) {
  activityIndicator->stopAnimating();
  errorLabel->setText(error ? error->localizedDescription() : localizedStringForKey("Connection failed"));
  errorLabel->setHidden(false);
  retryButton->setHidden(false);
}

void WebLoginViewController::retry() {
  if (!finished_) loadStartPage();
}

void WebLoginViewController::cancel() {
  if (finished_) return;
  finished_ = true;
  // The session is captured by value, so the completion does not depend on the screen still
  // existing.
  dismiss(true, [session = session_] { session->singleSignOnLoginCancelled(); });
}

void WebLoginViewController::finishLogin(std::string server, std::vector<platform::HTTPCookie> serverCookies) {
  if (finished_) return;
  finished_ = true;
  dismiss(true, [session = session_, server = std::move(server), cookies = std::move(serverCookies)] {
    // Posted to the main queue, so the coordinator's work does not run inside the dismissal's
    // completion.
    postToMain([session, server, cookies] { session->singleSignOnLoginSucceeded(server, cookies); });
  });
}

}  // namespace brenvold
