// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

/// Stands in for the teacher screen in a compact width: a note that lessons are prepared on a
/// wider screen, and the menu button.
class TeacherPlaceholderViewController : public platform::ui::ViewController {
 public:
  std::shared_ptr<platform::ui::Label> label = std::make_shared<platform::ui::Label>();

  void loadView() override;
  void viewDidLoad() override;
  void menuButtonPressed();
};

}  // namespace brenvold
