// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

namespace brenvold {

class TeacherConsole;

/// Registers the lesson-profile screens: the interface files of their cells; in the storyboard
/// "Manage Lessons" the scenes "LessonTemplatesViewController" (the templates list, over the
/// teacher console `console` answers when it is made, for the teacher screen's embed segue) and
/// "LessonTemplateCellMorePopoverController" with the list's segue "ShowLessonTemplateMorePopOver";
/// the storyboard "Lesson Template Details" (initial scene: a navigation controller around the
/// lesson content editor) with the segues "AppSelectionSegue" and "CreateWeblinkSegue".
void registerLessonProfileScenes(const std::function<std::shared_ptr<TeacherConsole>()>& console);

/// The interface files of the lesson-profile cells (part of `registerLessonProfileScenes`).
void registerLessonProfileNibs();

}  // namespace brenvold
