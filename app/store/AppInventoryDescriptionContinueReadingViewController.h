// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// The full description of an app version, opened modally in a navigation controller.
class AppInventoryDescriptionContinueReadingViewController : public platform::ui::ViewController {
 public:
  std::shared_ptr<platform::ui::TextView> descriptionTextView = std::make_shared<platform::ui::TextView>();
  /// Set by the opener before the screen shows.
  std::string descriptionText;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void cancelButtonPressed();
};

}  // namespace brenvold
