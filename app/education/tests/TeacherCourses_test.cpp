// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "EducationScreenTestSupport.h"
#include "platform/testing/HeapPeak.h"

namespace brenvold::educationtest {
namespace {

using TeacherCoursesTest = EducationScreenTest;

brenvoldkit::Course course(std::string uuid, std::optional<std::string> name, std::size_t students) {
  brenvoldkit::Course made;
  made.uuid = std::move(uuid);
  made.name = std::move(name);
  made.details.emplace();
  for (std::size_t i = 0; i < students; ++i) {
    made.details->studentUsers.push_back("0b000000-0000-4000-8000-" + std::to_string(100'000'000'000 + i));
  }
  return made;
}

// A course's tile shows its name and keeps nothing else of it: the grid of a course that lists
// 200,000 students asks the heap for far less than one copy of them. A tap hands the teacher
// screen the course of the tile's place, and a second tap on it chooses none.
TEST_F(TeacherCoursesTest, TilesShowTheNamesAndATapChoosesTheCourseOfItsPlace) {
  constexpr std::size_t kStudents = 200'000;
  port->courses = {course("c-1", "Maths 7a", kStudents), course("c-2", std::nullopt, 1)};
  const std::size_t oneCopy = kStudents * (sizeof(std::string) + port->courses[0].details->studentUsers[0].size());
  std::optional<std::size_t> taken;
  {
    const platform::testing::HeapPeak heap;
    showTeacher();
    const auto shown = screen();
    EXPECT_NE(shown.find("\"Maths 7a\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"\u2013\""), std::string::npos) << shown;  // the course without name
    taken = heap.taken();
  }
  if (taken) EXPECT_LT(*taken, oneCopy / 4);

  auto& grid = *teacher->coursesViewController()->collectionView();
  ASSERT_TRUE(grid.tapItem({0, 0}));
  ASSERT_TRUE(teacher->selectedCourse());
  EXPECT_TRUE(*teacher->selectedCourse() == port->courses[0]);
  ASSERT_TRUE(grid.tapItem({0, 1}));
  EXPECT_EQ(teacher->selectedCourse()->uuid, "c-2");
  grid.tapItem({0, 1});
  EXPECT_FALSE(teacher->selectedCourse());
}

}  // namespace
}  // namespace brenvold::educationtest
