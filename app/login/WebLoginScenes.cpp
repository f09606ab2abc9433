// SPDX-License-Identifier: Apache-2.0
#include "app/login/WebLoginScenes.h"

#include "app/login/InvitationAcceptanceViewController.h"
#include "app/login/OpenIDConnectViewController.h"
#include "app/login/WebEAMViewController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

// Registers the factories that build the web login screens and the invitation screen. Each factory
// keeps a copy of `services` and calls it when a screen is made, so the screen gets the session of
// that moment. The registration has to come before SingleSignOnRequest asks the storyboards for
// these scenes.
void registerWebLoginScenes(const LoginServicesSource& services) {
  using platform::ui::Storyboard;
  Storyboard::registerScene(OpenIDConnectViewController::kStoryboard, OpenIDConnectViewController::kIdentifier,
                            [services] { return std::make_shared<OpenIDConnectViewController>(services().session); });
  Storyboard::registerScene(WebEAMViewController::kStoryboard, WebEAMViewController::kIdentifier,
                            [services] { return std::make_shared<WebEAMViewController>(services().session); });
  Storyboard::registerInitialScene(InvitationAcceptanceViewController::kStoryboard, [services] {
    return std::make_shared<InvitationAcceptanceViewController>(services());
  });
}

}  // namespace brenvold
