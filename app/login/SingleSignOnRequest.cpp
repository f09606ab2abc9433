// SPDX-License-Identifier: Apache-2.0
#include "app/login/SingleSignOnRequest.h"

#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

SingleSignOnRequest::SingleSignOnRequest(SingleSignOnConfiguration configuration, std::string server,
                                         std::weak_ptr<platform::ui::ViewController> sender)
    : configuration_(std::move(configuration)), server_(std::move(server)), sender_(std::move(sender)) {}

std::shared_ptr<platform::ui::ViewController> SingleSignOnRequest::instantiate() const {
  using platform::ui::Storyboard;
  if (configuration_.type == SingleSignOnType::webEAM) {
    auto storyboard = Storyboard::storyboardWithName(kWebEAMStoryboard);
    auto controller = storyboard ? storyboard->instantiateViewController(kWebEAMScene) : nullptr;
    auto* screen = dynamic_cast<SingleSignOnScreen*>(controller.get());
    if (!screen || dynamic_cast<ServerSingleSignOnScreen*>(controller.get())) return nullptr;
    screen->setConfig(configuration_);
    return controller;
  }
  auto storyboard = Storyboard::storyboardWithName(kOpenIDConnectStoryboard);
  auto controller = storyboard ? storyboard->instantiateViewController(kOpenIDConnectScene) : nullptr;
  auto* screen = dynamic_cast<ServerSingleSignOnScreen*>(controller.get());
  if (!screen) return nullptr;
  screen->setServerUrl(server_);
  screen->setConfig(configuration_);
  return controller;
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
