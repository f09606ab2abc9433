// SPDX-License-Identifier: Apache-2.0
#include "app/login/WebEAMViewController.h"

#include <algorithm>

#include "app/config/ColorHex.h"
#include "app/config/Configuration.h"
#include "app/login/SingleSignOnCompletion.h"

namespace brenvold {

// Runs the web access-management login from its start page to the server's cookie. loadStartPage()
// removes a stale login cookie before it requests the page, and each finished navigation then sets
// the background and looks for the auth cookie. Once that cookie is there, the server's cookies go
// to finishLogin(), which ends the login. Cookie lookups answer through callbacks, so these hold
// the screen weakly and do nothing for the login once it has gone.
void WebEAMViewController::loadStartPage() {
  auto configuration = session()->configuration();
  auto sso = configuration ? configuration->singleSignOn() : nullptr;
  auto url = sso && sso->endpoint ? platform::URL::fromString(*sso->endpoint) : std::nullopt;
  if (!url) return;
  platform::URLRequest request(*url, platform::URLRequestCachePolicy::useProtocolCachePolicy, kStartPageTimeout);
  auto weak = std::weak_ptr<ViewController>(shared_from_this());
  auto load = [weak, request] {
    if (auto self = std::static_pointer_cast<WebEAMViewController>(weak.lock())) self->startLoading(request);
  };
  auto& store = webView->httpCookieStore();
  store.getAllCookies([&store, load](std::vector<platform::HTTPCookie> cookies) {
    auto stale = std::find_if(cookies.begin(), cookies.end(), [](const platform::HTTPCookie& cookie) {
      // Name and host must both match, so a "login" cookie of any other domain stays.
      return cookie.name == kStaleLoginCookie &&
             std::find(kAuthHosts.begin(), kAuthHosts.end(), cookie.domain) != kAuthHosts.end();
    });
    if (stale == cookies.end()) return load();
    // Loading is the deletion's completion, so the page is not requested while the stale cookie
    // could still be sent.
    store.deleteCookie(*stale, load);
  });
}

void WebEAMViewController::didFinishNavigation(platform::web::WebView& page) {
  activityIndicator->stopAnimating();
  updateBackgroundColor();
  checkLoginCookie(page);
}

void WebEAMViewController::updateBackgroundColor() {
  const auto& url = webView->url();
  // A prefix test, so a login page with a query such as "/login?x=1" counts too; without a URL the
  // background is white.
  const bool onLoginPage = url && std::any_of(kLoginPages.begin(), kLoginPages.end(), [&](std::string_view page) {
                             return url->absoluteString().starts_with(page);
                           });
  view()->setBackgroundColor(onLoginPage ? colorWithRGBHex(kLoginPageBackground) : platform::Color::whiteColor());
}

void WebEAMViewController::checkLoginCookie(platform::web::WebView& page) {
  if (isFinished()) return;
  // The endpoint in `config` wins; the session's configured URL is used when there is none.
  std::optional<std::string> server = config ? config->endpoint : std::nullopt;
  if (!server) {
    auto configuration = session()->configuration();
    if (configuration) server = configuration->url();
  }
  if (!server) return;
  auto weak = std::weak_ptr<ViewController>(shared_from_this());
  page.httpCookieStore().getAllCookies([weak, server = *server](const std::vector<platform::HTTPCookie>& cookies) {
    auto self = std::static_pointer_cast<WebEAMViewController>(weak.lock());
    SingleSignOnCompletion completion(server);
    // Without the cookie the login stays open, and the next finished navigation looks again.
    if (!self || !completion.hasServerCookie(cookies, kAuthCookie)) return;
    self->finishLogin(server, completion.serverCookies(cookies));
  });
}

}  // namespace brenvold
