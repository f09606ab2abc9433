// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/config/SingleSignOnConfiguration.h"
#include "app/session/SingleSignOnPresenting.h"

namespace platform::ui {
class ViewController;
}

namespace brenvold {

/// What a single-sign-on login needs of the web: the configuration, the server and the screen to
/// present from. The coordinator presents it; the web login screens report back to the coordinator.
class SingleSignOnRequest : public SingleSignOnPresenting {
 public:
  static constexpr const char* kWebEAMStoryboard = "WebEAM";
  static constexpr const char* kWebEAMScene = "WebEAMViewController";
  static constexpr const char* kOpenIDConnectStoryboard = "OpenIDConnect";
  static constexpr const char* kOpenIDConnectScene = "OpenIDConnectViewController";

  SingleSignOnRequest(SingleSignOnConfiguration configuration, std::string server,
                      std::weak_ptr<platform::ui::ViewController> sender);

  const SingleSignOnConfiguration& configuration() const { return configuration_; }
  const std::string& server() const { return server_; }
  std::shared_ptr<platform::ui::ViewController> sender() const { return sender_.lock(); }

  /// The web login screen for the configuration (the web access-management screen, else the OpenID
  /// Connect screen), configured and not yet shown; nullptr when the storyboard does not deliver a
  /// screen of the expected class.
  std::shared_ptr<platform::ui::ViewController> instantiate() const;
  /// Shows the screen as a page sheet over `sender`. When no screen can be made (or the sender is
  /// gone), `onUnavailable` runs instead so that the login waiting for it ends.
  void present() const override;

  /// Set by the login that owns the request.
  void setOnUnavailable(std::function<void()> onUnavailable) { onUnavailable_ = std::move(onUnavailable); }

 private:
  SingleSignOnConfiguration configuration_;
  std::string server_;
  std::weak_ptr<platform::ui::ViewController> sender_;
  std::function<void()> onUnavailable_;
};

}  // namespace brenvold
