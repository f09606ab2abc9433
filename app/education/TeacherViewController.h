// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/education/LessonTemplateDataController.h"
#include "app/education/LessonTemplatesList.h"
#include "app/education/TeacherCoursesViewController.h"
#include "app/support/UserLifetime.h"
#include "kit/education/Course.h"
#include "kit/education/Lesson.h"
#include "kit/education/LessonTemplate.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class TeacherConsole;

/// The teacher's landing screen, "Prepare lesson": the courses grid and the lesson templates list
/// side by side; with a course and a template chosen, the join button creates a lesson and opens
/// the classroom in place of this screen. Each time it comes on screen it looks for a lesson of
/// the teacher that has not finished and reopens the classroom with it, so a running lesson is
/// found again after the menu took the teacher elsewhere or the program started anew. It also
/// opens the template editor for the list.
///
/// The templates list is whatever the storyboard embeds through "EmbedLessonTemplatesViewController"
/// that implements `LessonTemplatesList`. Main thread only.
class TeacherViewController : public platform::ui::ViewController,
                              public TeacherCoursesViewControllerDelegate,
                              public LessonTemplatesViewControllerDelegate,
                              public LessonTemplatesViewControllerDataSource,
                              public LessonTemplateEditorOpener {
 public:
  using LessonPtr = std::shared_ptr<brenvoldkit::Lesson>;

  static constexpr const char* kEmbedCoursesSegue = "EmbedTeacherCoursesViewController";
  static constexpr const char* kEmbedLessonTemplatesSegue = "EmbedLessonTemplatesViewController";

  explicit TeacherViewController(std::shared_ptr<TeacherConsole> console);

  // Outlets
  std::shared_ptr<platform::ui::Label> coursesLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::View> coursesContainerView = std::make_shared<platform::ui::View>();
  /// Where the templates list is embedded.
  std::shared_ptr<platform::ui::View> lessonTemplatesContainerView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Button> joinClassRoomButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::ActivityIndicatorView> manageLessonsActivityIndicator =
      std::make_shared<platform::ui::ActivityIndicatorView>();

  const std::shared_ptr<TeacherCoursesViewController>& coursesViewController() const { return coursesViewController_; }
  const std::shared_ptr<LessonTemplatesList>& lessonTemplatesViewController() const {
    return lessonTemplatesViewController_;
  }
  const std::optional<brenvoldkit::Course>& selectedCourse() const { return selectedCourse_; }
  void setSelectedCourse(std::optional<brenvoldkit::Course> course) override { selectedCourse_ = std::move(course); }
  const std::optional<brenvoldkit::LessonTemplate>& selectedLessonTemplate() const { return selectedLessonTemplate_; }
  void setSelectedLessonTemplate(std::optional<brenvoldkit::LessonTemplate> lessonTemplate) override {
    selectedLessonTemplate_ = std::move(lessonTemplate);
  }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& enterClassRoomActivityIndicator() const {
    return enterClassRoomActivityIndicator_;
  }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  /// Asks the server for the teacher's lessons that have not finished and reopens the classroom
  /// with one of them.
  virtual void reloadRunningLesson();
  /// Creates a lesson from the chosen template for the chosen course and opens the classroom.
  virtual void joinClassroom();
  /// Puts the classroom with `lesson` in place of this screen.
  virtual void showActiveLesson(LessonPtr lesson);
  /// Opens the lesson content editor on a template.
  void openLessonTemplateEditor(brenvoldkit::LessonTemplate lessonTemplate, ViewMode mode) override;
  void reloadLessonTemplates(std::function<void()> completion) override;

  /// The first ACTIVE lesson of the list, else the first in PREPARATION, else none.
  static LessonPtr runningLesson(const std::vector<LessonPtr>& lessons);

  void menuButtonPressed();
  void joinClassroomButtonPressed() { joinClassroom(); }

 private:
  std::shared_ptr<TeacherViewController> self();
  /// The teacher whose screen this is: an answer that comes after she left does nothing.
  UserLifetime::Token user() const;
  /// Stops the templates' indicator while the teacher stays and the screen lives.
  std::function<void()> stoppingIndicator();
  /// Tells that the templates could not be loaded, at once or when the screen next shows.
  std::function<void()> templatesFailed();
  void tellTemplatesFailure();
  void lookupAnswered();

  std::shared_ptr<TeacherConsole> console_;
  std::shared_ptr<TeacherCoursesViewController> coursesViewController_;
  std::shared_ptr<LessonTemplatesList> lessonTemplatesViewController_;
  std::optional<brenvoldkit::Course> selectedCourse_;
  std::optional<brenvoldkit::LessonTemplate> selectedLessonTemplate_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> enterClassRoomActivityIndicator_;
  /// The templates failed to load and the user has not been told yet.
  bool templatesFailureUntold_ = false;
};

}  // namespace brenvold
