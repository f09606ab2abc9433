// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

/// Pushes the detail screen with a slide-in from the right (0.35 s) of its own; the push itself
/// is not animated.
class AppInventoryDetailPushSegue : public platform::ui::StoryboardSegue {
 public:
  AppInventoryDetailPushSegue(std::string identifier, std::shared_ptr<platform::ui::ViewController> source,
                              std::shared_ptr<platform::ui::ViewController> destination)
      : StoryboardSegue(std::move(identifier), std::move(source), std::move(destination),
                        platform::ui::SegueKind::custom) {}
  void perform() override;
};

/// Back from the detail screen to the store: slides the store in from the left (0.35 s) while the
/// detail screen is popped without animation. Without a navigation controller it does nothing.
class AppInventoryDetailUnwindSegue : public platform::ui::StoryboardSegue {
 public:
  AppInventoryDetailUnwindSegue(std::string identifier, std::shared_ptr<platform::ui::ViewController> source,
                                std::shared_ptr<platform::ui::ViewController> destination)
      : StoryboardSegue(std::move(identifier), std::move(source), std::move(destination),
                        platform::ui::SegueKind::unwind) {}
  void perform() override;
};

}  // namespace brenvold
