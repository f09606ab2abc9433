// SPDX-License-Identifier: Apache-2.0
#include "app/login/WebLoginScenes.h"

#include "app/login/InvitationAcceptanceViewController.h"
#include "app/login/OpenIDConnectViewController.h"
#include "app/login/WebEAMViewController.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {

void registerWebLoginScenes() {
  using platform::ui::Storyboard;
  Storyboard::registerScene(OpenIDConnectViewController::kStoryboard, OpenIDConnectViewController::kIdentifier,
                            [] { return std::make_shared<OpenIDConnectViewController>(); });
  Storyboard::registerScene(WebEAMViewController::kStoryboard, WebEAMViewController::kIdentifier,
                            [] { return std::make_shared<WebEAMViewController>(); });
  Storyboard::registerInitialScene(InvitationAcceptanceViewController::kStoryboard,
                                   [] { return std::make_shared<InvitationAcceptanceViewController>(); });
}

}  // namespace brenvold
