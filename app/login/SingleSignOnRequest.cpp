// SPDX-License-Identifier: Apache-2.0
#include "app/login/SingleSignOnRequest.h"

#include "app/login/OpenIDConnectViewController.h"
#include "app/login/WebEAMViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

// Turns a single-sign-on configuration into a web login screen and shows it. present() locks the
// sender, lets instantiate() pick and fill the screen by configuration type, and runs
// `onUnavailable_` if either is missing. The sender is held weakly, so a waiting request does not
// keep its screen alive.
SingleSignOnRequest::SingleSignOnRequest(SingleSignOnConfiguration configuration, std::string server,
                                         std::weak_ptr<platform::ui::ViewController> sender)
    : configuration_(std::move(configuration)), server_(std::move(server)), sender_(std::move(sender)) {}

std::shared_ptr<platform::ui::ViewController> SingleSignOnRequest::instantiate() const {
  using platform::ui::Storyboard;
  // The screen gets its own copy, so changes made there do not reach this request.
  auto config = std::make_shared<SingleSignOnConfiguration>(configuration_);
  if (configuration_.type == SingleSignOnType::webEAM) {
    auto storyboard = Storyboard::storyboardWithName(kWebEAMStoryboard);
    // A scene of another class casts to null, just like a missing storyboard, so one null check
    // covers both.
    auto screen = std::dynamic_pointer_cast<WebEAMViewController>(
        storyboard ? storyboard->instantiateViewController(kWebEAMScene) : nullptr);
    if (screen) screen->config = config;
    return screen;
  }
  auto storyboard = Storyboard::storyboardWithName(kOpenIDConnectStoryboard);
  auto screen = std::dynamic_pointer_cast<OpenIDConnectViewController>(
      storyboard ? storyboard->instantiateViewController(kOpenIDConnectScene) : nullptr);
  if (!screen) return nullptr;
  // Set for this screen alone; the web access-management screen finds its server through `config`
  // or the session.
  screen->serverUrl = server_;
  screen->config = config;
  return screen;
}

void SingleSignOnRequest::present() const {
  auto sender = sender_.lock();
  auto screen = sender ? instantiate() : nullptr;
  if (!screen) {
    if (onUnavailable_) onUnavailable_();
    return;
  }
  screen->setModalPresentationStyle(platform::ui::ModalPresentationStyle::pageSheet);
  sender->present(screen, true);
}

}  // namespace brenvold
