// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "app/config/SingleSignOnConfiguration.h"
#include "app/login/SingleSignOnRequest.h"
#include "app/login/WebLoginViewController.h"

namespace brenvold {

/// Single sign-on through the deployment's web access-management service: its start page is the
/// branding configuration's endpoint, and the login is done when the server's "dealer-app-auth"
/// cookie is there.
class WebEAMViewController : public WebLoginViewController {
 public:
  using WebLoginViewController::WebLoginViewController;

  static constexpr const char* kStoryboard = "WebEAM";
  static constexpr const char* kIdentifier = "WebEAMViewController";
  static constexpr const char* kAuthCookie = "dealer-app-auth";
  static constexpr const char* kStaleLoginCookie = "login";
  /// The service's production and integration hosts and their login pages.
  static constexpr std::array<std::string_view, 2> kAuthHosts{"auth.eam.brenvold.example",
                                                              "auth-int.eam.brenvold.example"};
  static constexpr std::array<std::string_view, 2> kLoginPages{"https://auth.eam.brenvold.example/login",
                                                               "https://auth-int.eam.brenvold.example/login"};
  static constexpr std::uint32_t kLoginPageBackground = 0xF5F5F5;

  std::shared_ptr<SingleSignOnConfiguration> config;
  void setConfig(const SingleSignOnConfiguration& value) {
    config = std::make_shared<SingleSignOnConfiguration>(value);
  }

  void didFinishNavigation(platform::web::WebView& webView) override;
  virtual void updateBackgroundColor();
  virtual void checkLoginCookie(platform::web::WebView& webView);

 protected:
  void loadStartPage() override;
};

}  // namespace brenvold
