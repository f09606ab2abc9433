// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

namespace brenvold {

class TeacherConsole;

/// The teacher's storyboards: "Manage Lessons" (the teacher screen, with the courses grid and
/// the scene "LessonTemplatesViewController" embedded; the compact placeholder) and "Active
/// Lesson" (the classroom with its students grid, the lesson time picker, a student's problems
/// with the missing apps list, the status legend). The screens take the console `console` gives
/// when they are made: that of the user signed in then.
void registerEducationScenes(const std::function<std::shared_ptr<TeacherConsole>()>& console);

}  // namespace brenvold
