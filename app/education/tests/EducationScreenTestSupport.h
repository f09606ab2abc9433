// SPDX-License-Identifier: Apache-2.0
#pragma once

// The teacher's screens in a window against the fake server: the education scenes registered with
// the test's console, a tablet, the device's zone UTC, and a sliding container as the signed-in
// application has.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EducationTestSupport.h"
#include "app/education/EducationScenes.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold::educationtest {

class EducationScreenTest : public EducationFakeServerTest {
 protected:
  void SetUp() override {
    EducationFakeServerTest::SetUp();
    platform::TimeZone::setCurrentForTesting(platform::TimeZone::gmt());
    platform::DeviceInfo::setCurrentForTesting(platform::DeviceInfo::tablet());
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    port->userUuid = "me";
    console = TeacherConsole::make(port);
    registerEducationScenes([this] { return console; });
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(sliding);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    platform::RunLoop::main().runUntilIdle();
    platform::ui::Storyboard::resetForTesting();
    platform::ui::Application::resetForTesting();
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    platform::TimeZone::setCurrentForTesting(std::nullopt);
    EducationFakeServerTest::TearDown();
  }

  /// The window's screen as the driver prints it.
  std::string screen() {
    window->layoutIfNeeded();
    return platform::ui::ScreenText::render(*window);
  }
  /// The alert on top: "title / message", or "" without one.
  std::string alertShown() {
    platform::RunLoop::main().runUntilIdle();
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(window->topmostViewController());
    return alert ? alert->title().value_or("") + " / " + alert->message().value_or("") : "";
  }
  void dismissAlert() {
    if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(window->topmostViewController())) {
      alert->chooseAction(alert->actions().front()->title().value_or(""));
    }
    platform::RunLoop::main().runUntilIdle();
  }
  /// The main clock at today's `hour`:`minute`:`second` UTC of the fixture's day.
  void setTime(int hour, int minute, int second = 0) {
    using namespace std::chrono;
    const auto day = floor<days>(clock->wallNow());
    clock->setWallTime(day + hours(hour) + minutes(minute) + seconds(second));
  }
  /// Pumps until the server has received `count` requests of `method` on `path`.
  void awaitRequests(const std::string& method, const std::string& path, std::size_t count) {
    pumpUntil([&] { return received(method, path).size() >= count; });
    platform::RunLoop::main().runUntilIdle();
  }
  /// Lets every request under way be answered and every answer be handled (as the program's
  /// driver does after each command).
  void settle() {
    auto& loop = platform::RunLoop::main();
    const auto& transport = platform::HttpTransport::shared();
    for (;;) {
      loop.runUntilIdle();
      ASSERT_TRUE(loop.runUntil([&] { return transport.activeLoadCount() == 0; }, platform::Seconds(10)));
      if (loop.runUntilIdle() == 0 && transport.activeLoadCount() == 0) return;
    }
  }

  std::shared_ptr<TeacherConsole> console;
  std::shared_ptr<platform::ui::SlidingViewController> sliding =
      std::make_shared<platform::ui::SlidingViewController>();
  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace brenvold::educationtest
