// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/components/JsonRenderingView.h"
#include "app/components/SideMenuButton.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The support contacts of the server settings, through the JSON page's "#/support" route.
class SupportViewController : public platform::ui::ViewController {
 public:
  std::shared_ptr<JsonRenderingView> jsonView;

  void loadView() override;
  void viewDidLoad() override;
  void menuButtonPressed() { revealSideMenu(*this); }
};

/// The FAQ of the server settings, through the JSON page's "#/faq" route.
class FaqViewController : public platform::ui::ViewController {
 public:
  std::shared_ptr<JsonRenderingView> jsonView;

  void loadView() override;
  void viewDidLoad() override;
  void menuButtonPressed() { revealSideMenu(*this); }
};

}  // namespace brenvold
