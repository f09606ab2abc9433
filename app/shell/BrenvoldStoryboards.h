// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/ui/Storyboard.h"

namespace brenvold {

/// The application's storyboards by role. Each accessor loads its storyboard anew from the
/// registry; nullptr when no storyboard of that name is registered.
class BrenvoldStoryboards {
 public:
  /// The one shared object, made on first use (safe from any thread).
  static const BrenvoldStoryboards& shared();

  std::shared_ptr<platform::ui::Storyboard> appInventory() const;
  std::shared_ptr<platform::ui::Storyboard> manageLessons() const;
  std::shared_ptr<platform::ui::Storyboard> activeLesson() const;
  std::shared_ptr<platform::ui::Storyboard> lessonTemplateDetails() const;
  std::shared_ptr<platform::ui::Storyboard> brenvoldFiles() const;
  std::shared_ptr<platform::ui::Storyboard> webEAM() const;
  std::shared_ptr<platform::ui::Storyboard> addToHomeScreen() const;
  std::shared_ptr<platform::ui::Storyboard> login() const;
  std::shared_ptr<platform::ui::Storyboard> openID() const;
};

}  // namespace brenvold
