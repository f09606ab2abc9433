// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/config/SingleSignOnConfiguration.h"
#include "app/login/SingleSignOnRequest.h"
#include "app/login/WebLoginViewController.h"

namespace brenvold {

/// Single sign-on through the organisation server's entry page (OpenID Connect and SAML2): done
/// when a page of the server has finished and the server's "JSESSIONID" cookie is there.
class OpenIDConnectViewController : public WebLoginViewController {
 public:
  using WebLoginViewController::WebLoginViewController;

  static constexpr const char* kStoryboard = "OpenIDConnect";
  static constexpr const char* kIdentifier = "OpenIDConnectViewController";
  static constexpr const char* kSessionCookie = "JSESSIONID";
  static constexpr const char* kTabletAgent =
      "Mozilla/5.0 (iPad; CPU OS 14_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.0 "
      "Mobile/15E148 Safari/604.1";
  static constexpr const char* kDesktopAgent =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 11_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.0.2 "
      "Safari/605.1.15";

  std::optional<std::string> serverUrl;
  std::shared_ptr<SingleSignOnConfiguration> config;
  void setConfig(const SingleSignOnConfiguration& value) {
    config = std::make_shared<SingleSignOnConfiguration>(value);
  }
  void setServerUrl(const std::string& value) { serverUrl = value; }

  /// `serverUrl`, else the configuration's URL, with a "/" at the end.
  std::optional<std::string> baseUrl() const;
  /// The base followed by the endpoint ("//" after the scheme made "/"), else by "login".
  std::optional<std::string> startUrl() const;

  void decidePolicyForNavigationAction(platform::web::WebView& webView, const platform::web::NavigationAction& action,
                                       platform::web::NavigationDecisionHandler decisionHandler) override;
  void didFinishNavigation(platform::web::WebView& webView) override;

 protected:
  void loadStartPage() override;
};

}  // namespace brenvold
