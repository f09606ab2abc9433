// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "app/support/UserLifetime.h"
#include "kit/education/LessonTemplate.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewController.h"

namespace brenvold {

class LessonTemplateEditorOpener;
class LessonTemplatesViewController;
class TeacherConsole;

/// The menu of a lesson-template tile: Edit reads the template again and opens it in the editor;
/// Delete asks, then deletes it on the server and lets the list reload. A template without uuid
/// is never read or deleted by path: the step fails at once. An answer or a confirmation that
/// comes after the teacher left does nothing; one that comes after she only closed the menu (or
/// the list) is still acted on. Main thread only.
class LessonTemplateCellMorePopoverController : public platform::ui::TableViewController {
 public:
  static constexpr double kWidth = 150;

  LessonTemplateCellMorePopoverController();

  // Set by the list while it prepares the menu's segue.
  std::optional<brenvoldkit::LessonTemplate> lessonTemplate;
  std::shared_ptr<LessonTemplatesViewController> lessonTemplatesViewController;
  std::shared_ptr<LessonTemplateEditorOpener> teacherViewController;
  std::shared_ptr<TeacherConsole> console;

  // Outlets (the interface file's two rows)
  std::shared_ptr<platform::ui::Label> editLabel;
  std::shared_ptr<platform::ui::Label> deleteLabel;
  std::shared_ptr<platform::ui::ActivityIndicatorView> editActivityIndicator;

  void loadView() override;
  void viewDidLoad() override;
  /// 150 points wide, as tall as the two rows.
  platform::ui::Size preferredContentSize() const override;
  void didSelectRowAt(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath) override;

  void editLessonTemplate();
  void confirmDeletion();
  void deleteLessonTemplate();

 private:
  void lessonTemplateLoaded(std::optional<brenvoldkit::LessonTemplate> loaded);
  /// Deletes the template on the server; the list hears of it while the teacher stays.
  static void deleteFromList(LessonTemplatesViewController& list,
                             const std::optional<brenvoldkit::LessonTemplate>& lessonTemplate,
                             const UserLifetime::Token& user);
  /// The teacher whose menu this is: what runs late runs only while she has not left.
  UserLifetime::Token user() const;
};

}  // namespace brenvold
