// SPDX-License-Identifier: Apache-2.0
#include "app/shell/BrenvoldStoryboards.h"

namespace brenvold {

// Lets callers ask for a storyboard by role, while the registry names stay here as plain strings.
// A name has to match the registered one exactly, blanks included: "Manage Lessons" has one,
// "AppInventory" has none, and openID() asks for "OpenIDConnect". The object has no fields, so a
// single const instance can serve all callers. AppDelegate takes login() from it and checks for
// nullptr before it instantiates a scene.
const BrenvoldStoryboards& BrenvoldStoryboards::shared() {
  static const BrenvoldStoryboards storyboards;
  return storyboards;
}

using platform::ui::Storyboard;

std::shared_ptr<Storyboard> BrenvoldStoryboards::appInventory() const {
  return Storyboard::storyboardWithName("AppInventory");
}
std::shared_ptr<Storyboard> BrenvoldStoryboards::manageLessons() const {
  return Storyboard::storyboardWithName("Manage Lessons");
}
std::shared_ptr<Storyboard> BrenvoldStoryboards::activeLesson() const {
  return Storyboard::storyboardWithName("Active Lesson");
}
std::shared_ptr<Storyboard> BrenvoldStoryboards::lessonTemplateDetails() const {
  return Storyboard::storyboardWithName("Lesson Template Details");
}
std::shared_ptr<Storyboard> BrenvoldStoryboards::brenvoldFiles() const {
  return Storyboard::storyboardWithName("Brenvold Files");
}
std::shared_ptr<Storyboard> BrenvoldStoryboards::webEAM() const { return Storyboard::storyboardWithName("WebEAM"); }
std::shared_ptr<Storyboard> BrenvoldStoryboards::addToHomeScreen() const {
  return Storyboard::storyboardWithName("AddToHomeScreen");
}
std::shared_ptr<Storyboard> BrenvoldStoryboards::login() const { return Storyboard::storyboardWithName("Login"); }
std::shared_ptr<Storyboard> BrenvoldStoryboards::openID() const {
  return Storyboard::storyboardWithName("OpenIDConnect");
}

}  // namespace brenvold
