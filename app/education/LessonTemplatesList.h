// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/education/LessonTemplateDataController.h"
#include "kit/education/LessonTemplate.h"

namespace brenvold {

/// Told which lesson template the teacher picked in the templates list; none when the choice was
/// taken back or the list was reloaded.
class LessonTemplatesViewControllerDelegate {
 public:
  virtual ~LessonTemplatesViewControllerDelegate() = default;
  virtual void setSelectedLessonTemplate(std::optional<brenvoldkit::LessonTemplate> lessonTemplate) = 0;
};

/// Reloads every template for the list (after its tile menu deleted one); the completion runs on
/// the main queue, also when the reload failed.
class LessonTemplatesViewControllerDataSource {
 public:
  virtual ~LessonTemplatesViewControllerDataSource() = default;
  virtual void reloadLessonTemplates(std::function<void()> completion) = 0;
};

/// Opens the lesson content editor for the list and its tile menu (the teacher screen).
class LessonTemplateEditorOpener {
 public:
  virtual ~LessonTemplateEditorOpener() = default;
  virtual void openLessonTemplateEditor(brenvoldkit::LessonTemplate lessonTemplate, ViewMode mode) = 0;
};

/// What the teacher screen asks of the lesson templates list it embeds through the segue
/// "EmbedLessonTemplatesViewController" (the scene "LessonTemplatesViewController" of the
/// storyboard "Manage Lessons"). The list screen implements it; without a list registered the
/// teacher screen shows none.
class LessonTemplatesList {
 public:
  virtual ~LessonTemplatesList() = default;
  virtual void setDataSource(std::weak_ptr<LessonTemplatesViewControllerDataSource> dataSource) = 0;
  virtual void setDelegate(std::weak_ptr<LessonTemplatesViewControllerDelegate> delegate) = 0;
  /// The screen that opens the template editor for the list.
  virtual void setTeacherViewController(std::weak_ptr<LessonTemplateEditorOpener> teacher) = 0;
  /// Shows the console's templates again, through the list's filters and search.
  virtual void reloadList() = 0;
  /// The list's collection view reloads its data.
  virtual void reloadData() = 0;
};

}  // namespace brenvold
