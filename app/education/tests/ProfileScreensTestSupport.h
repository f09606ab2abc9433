// SPDX-License-Identifier: Apache-2.0
#pragma once

// The lesson-profile screens headless: their scenes registered, windows kept for the test, the
// teacher console over the fake or the demo server.

#include <memory>
#include <string>
#include <vector>

#include "EducationTestSupport.h"
#include "app/education/EducationScenes.h"
#include "app/education/LessonProfileScenes.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold::educationtest {

/// Fresh screen registries and a tablet, with the profile scenes registered.
class ScreenStage {
 public:
  /// The education scenes over the console `console` answers (the shared one without).
  explicit ScreenStage(const std::function<std::shared_ptr<TeacherConsole>()>& console = {}) {
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    platform::ui::Nib::resetForTesting();
    platform::ui::Image::resetCatalogForTesting();
    platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
    registerEducationScenes(console);
    registerLessonProfileScenes(console);
  }
  ~ScreenStage() {
    windows_.clear();
    platform::ui::Storyboard::resetForTesting();
    platform::ui::Nib::resetForTesting();
    platform::ui::Application::resetForTesting();
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
  }

  /// A key, visible window showing `root`.
  std::shared_ptr<platform::ui::Window> show(const std::shared_ptr<platform::ui::ViewController>& root) {
    auto window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    windows_.push_back(window);
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return window;
  }
  /// The key window's screen text.
  static std::string screen() {
    auto window = platform::ui::Application::shared().keyWindow();
    if (!window) return {};
    window->layoutIfNeeded();
    return platform::ui::ScreenText::render(*window);
  }
  /// The alert on top, if any.
  static std::shared_ptr<platform::ui::AlertController> alertOnTop() {
    auto window = platform::ui::Application::shared().keyWindow();
    return window ? std::dynamic_pointer_cast<platform::ui::AlertController>(window->topmostViewController()) : nullptr;
  }
  /// "title / message" of the alert on top, "" without one.
  static std::string alertText() {
    auto alert = alertOnTop();
    return alert ? alert->title().value_or("") + " / " + alert->message().value_or("") : "";
  }

 private:
  std::vector<std::shared_ptr<platform::ui::Window>> windows_;
};

/// The user-visible text of a key.
inline std::string text(const char* key) { return platform::Bundle::main().localizedString(key); }

inline std::string alertOf(const char* title, const char* message) { return text(title) + " / " + text(message); }

/// A template record of the fake server; an empty uuid or owner is left out.
inline nlohmann::json templateJson(const std::string& uuid, const std::string& name, const std::string& owner,
                                   const char* type = "REGULAR") {
  nlohmann::json t = {{"name", name},
                      {"appUuids", nlohmann::json::array()},
                      {"webLinkUuids", nlohmann::json::array()},
                      {"iosSystemApps", nlohmann::json::array()}};
  if (!uuid.empty()) t["uuid"] = uuid;
  if (!owner.empty()) t["ownerUuid"] = owner;
  if (type) t["type"] = type;
  return t;
}

/// Against the fake server, signed in as "me"; the console's own loads find nothing.
class ProfileScreenTest : public EducationFakeServerTest {
 protected:
  void SetUp() override {
    EducationFakeServerTest::SetUp();
    port->userUuid = "me";
    server.route("GET", api("/settings/LESSON_SCHEDULE"), platform::testing::FakeResponse::json(envelope("[]")));
    server.route("GET", api("/apps/ios/systemApps"), platform::testing::FakeResponse::json(envelope("[]")));
    server.route("POST", api("/usergroup"),
                 platform::testing::FakeResponse::json(
                     envelope(R"([{"uuid":"me","name":"tara.teacher"},{"uuid":"rick","name":"rick.reviewer"}])")));
    console = TeacherConsole::make(port);
    stage = std::make_unique<ScreenStage>([this] { return console; });
  }
  void TearDown() override {
    stage.reset();
    EducationFakeServerTest::TearDown();
  }

  /// The server's templates, read into the console.
  void serveTemplates(const nlohmann::json& templates) {
    server.route("GET", api("/education/lesson/templates"),
                 platform::testing::FakeResponse::json(envelope(templates.dump())));
    bool loaded = false;
    console->reloadLessonTemplates({}, [&] { loaded = true; });
    pumpUntil([&] { return loaded; });
  }

  std::unique_ptr<ScreenStage> stage;
  std::shared_ptr<TeacherConsole> console;
};

}  // namespace brenvold::educationtest
