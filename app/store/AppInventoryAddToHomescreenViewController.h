// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class AppVersionModel;

/// Instructions for putting a web link on the home screen, with a button that opens the link in
/// the system browser. The top screen of the storyboard "AddToHomeScreen".
class AppInventoryAddToHomescreenViewController : public platform::ui::ViewController {
 public:
  std::shared_ptr<platform::ui::View> addHomeScreenView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> addView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> headerLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> tapShareLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> addHomeScreenLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Label> scrollDownLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::Button> openSafariButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<AppVersionModel> app;

  void loadView() override;
  void viewDidLoad() override;
  void doneButtonPressed();
  /// Opens the version's link; nothing without a version.
  void openSafariButtonPressed();
};

}  // namespace brenvold
