// SPDX-License-Identifier: Apache-2.0
#pragma once

// The teacher's screens in a window against the fake server: the education and lesson-profile
// scenes registered with the test's console, a tablet, the device's zone UTC, and a sliding
// container as the signed-in application has.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EducationTestSupport.h"
#include "app/education/ActiveLessonViewController.h"
#include "app/education/EducationScenes.h"
#include "app/education/LessonProfileScenes.h"
#include "app/education/TeacherViewController.h"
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

inline const std::string kSam = "s-1", kSofia = "s-2", kSimon = "s-3";

/// A lesson as the server sends it: the three students, Sam and Simon active.
inline nlohmann::json lessonJson(const std::string& status, std::optional<std::int64_t> end = std::nullopt) {
  nlohmann::json lesson = {{"uuid", "l-1"},
                           {"name", "Fractions"},
                           {"type", "REGULAR"},
                           {"status", status},
                           {"appUuids", nlohmann::json::array()},
                           {"iosSystemApps", nlohmann::json::array()},
                           {"webLinkUuids", nlohmann::json::array()},
                           {"students", {{kSam, "ACTIVE"}, {kSofia, "INACTIVE"}, {kSimon, "ACTIVE"}}},
                           {"studentInformation", nlohmann::json::object()},
                           {"missingLicenses", nlohmann::json::object()},
                           {"generalLessonProblems", nlohmann::json::array()}};
  if (end) lesson["desiredEndTime"] = *end;
  return lesson;
}

/// The same, held by the classroom.
inline std::shared_ptr<brenvoldkit::Lesson> lesson(brenvoldkit::LessonStatus status,
                                                   std::optional<std::string> uuid = "l-1") {
  using brenvoldkit::StudentStatus;
  auto held = std::make_shared<brenvoldkit::Lesson>();
  held->setUuid(std::move(uuid));
  held->setName("Fractions");
  held->setStatus(status);
  held->setStudents(
      {{kSam, StudentStatus::active}, {kSofia, StudentStatus::inactive}, {kSimon, StudentStatus::active}});
  return held;
}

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
    registerLessonProfileScenes([this] { return console; });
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

  /// The teacher screen as the sliding container's top.
  void showTeacher() {
    teacher = std::make_shared<TeacherViewController>(console);
    teacherNavigation = std::make_shared<platform::ui::NavigationController>(teacher);
    sliding->setTopViewController(teacherNavigation);
    settle();
  }
  /// The teacher screen as the sliding container's top, then the classroom opened from it.
  void openClassroom(std::shared_ptr<brenvoldkit::Lesson> held) {
    showTeacher();
    teacher->showActiveLesson(std::move(held));
    settle();
    classroomNavigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(sliding->topViewController());
    ASSERT_TRUE(classroomNavigation);
    classroom = std::dynamic_pointer_cast<ActiveLessonViewController>(classroomNavigation->topViewController());
    ASSERT_TRUE(classroom);
  }

  std::shared_ptr<TeacherConsole> console;
  std::shared_ptr<platform::ui::SlidingViewController> sliding =
      std::make_shared<platform::ui::SlidingViewController>();
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<TeacherViewController> teacher;
  std::shared_ptr<platform::ui::NavigationController> teacherNavigation;
  std::shared_ptr<platform::ui::NavigationController> classroomNavigation;
  std::shared_ptr<ActiveLessonViewController> classroom;
};

}  // namespace brenvold::educationtest
