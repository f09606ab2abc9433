// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/education/ActiveLesson.h"
#include "app/education/LessonTimeSelectionController.h"
#include "app/education/StudentsViewController.h"
#include "app/support/UserLifetime.h"
#include "kit/core/Result.h"
#include "kit/education/Lesson.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace brenvold {

class TeacherConsole;

/// The classroom: one lesson from preparation to its end. Its action button starts the lesson for
/// an end picked in the lesson time picker and shows the minutes left while it runs; the lesson is
/// read again every minute (and the screen leaves when the server reports it finished); the
/// teacher can finish it now, edit its content, switch students active or inactive, and leave (a
/// lesson that never started is deleted). It returns to the teacher screen it came from.
///
/// The minute's refresh holds the classroom weakly and stops once the classroom is no longer the
/// top of its sliding container (the menu chose another screen) or the teacher leaves; an answer
/// arriving after the classroom left its container changes no screen, and one arriving after the
/// teacher left does nothing at all. Main thread only.
class ActiveLessonViewController : public platform::ui::ViewController,
                                   public LessonTimeSelectionControllerDelegate,
                                   public StudentsViewControllerDataSource,
                                   public StudentSelectionDelegate {
 public:
  using LessonPtr = std::shared_ptr<brenvoldkit::Lesson>;

  static constexpr const char* kEmbedStudentsSegue = "EmbedStudentsViewController";
  static constexpr const char* kShowTimeSelectionSegue = "ShowLessonTimeSelectionController";
  static constexpr double kRefreshSeconds = 60;
  static constexpr double kRefreshToleranceSeconds = 6;

  explicit ActiveLessonViewController(std::shared_ptr<TeacherConsole> console);
  ~ActiveLessonViewController() override;

  // Outlets
  std::shared_ptr<platform::ui::Button> lessonActionButton = std::make_shared<platform::ui::Button>();
  std::shared_ptr<platform::ui::Button> contentButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::BarButtonItem> leaveClassroomButton;
  std::shared_ptr<platform::ui::Button> allStudentsButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::Button> editStudentsButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::Button> activateAllStudentsButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::Button> cancelActionsButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::Button> saveActionsButton =
      std::make_shared<platform::ui::Button>(platform::ui::Button::ButtonType::system);
  std::shared_ptr<platform::ui::View> examBannerView = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::Label> examBannerLabel = std::make_shared<platform::ui::Label>();
  std::shared_ptr<platform::ui::LayoutConstraint> examBannerHeightConstraint;
  /// Where the students grid is embedded.
  std::shared_ptr<platform::ui::View> studentsContainerView = std::make_shared<platform::ui::View>();

  const std::shared_ptr<platform::ui::NavigationController>& manageLessonsNavViewController() const {
    return manageLessonsNavViewController_;
  }
  void setManageLessonsNavViewController(std::shared_ptr<platform::ui::NavigationController> navigation) {
    manageLessonsNavViewController_ = std::move(navigation);
  }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& manageLessonActivityIndicator() const {
    return manageLessonActivityIndicator_;
  }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& leaveClassroomActivityIndicator() const {
    return leaveClassroomActivityIndicator_;
  }
  const std::shared_ptr<platform::RunLoop::Timer>& timer() const { return timer_; }
  bool lessonManuallyFinished() const { return lessonManuallyFinished_; }
  const std::shared_ptr<StudentsViewController>& studentsViewController() const { return studentsViewController_; }
  std::shared_ptr<ActiveLesson> activeLesson() const override { return activeLesson_; }
  /// A new lesson for the classroom; what was finished by hand belongs to the lesson before.
  void setActiveLesson(std::shared_ptr<ActiveLesson> activeLesson);
  bool actionButtonEnabled() const { return actionButtonEnabled_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  /// The student editing mode (see the editing actions).
  void setEditing(bool editing, bool animated) override;
  void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;

  virtual void setUpActivityIndicators();
  /// Opens the lesson's content in the lesson content editor.
  virtual void editLesson();
  /// Back to the teacher screen; a lesson still in preparation is deleted first.
  virtual void leaveClassroom();
  virtual void applyOnMainQueue(LessonPtr lesson);
  /// The screen brought up to date with a lesson the server answered.
  virtual void apply(LessonPtr lesson);
  virtual void showLessonFinishedAlert();
  /// Asks the user service for the names of the lesson's students (once per opening).
  virtual void loadStudentNames();
  /// Writes the grid's selection into the lesson (selected: active) and sends it when it changed.
  virtual void saveStudentStates();
  /// Sets the state of row `row`'s student; whether the lesson changed.
  virtual bool setStudentStatus(int row, brenvoldkit::StudentStatus status);
  using StudentStates = std::map<std::string, brenvoldkit::StudentStatus>;
  /// The same into `states`, a copy of the lesson's states made at the first change; whether it
  /// changed.
  bool setStudentStatus(int row, brenvoldkit::StudentStatus status, std::optional<StudentStates>& states);
  virtual void updateExamBanner();
  virtual void updateButtons();
  virtual void updateLessonActionButton(brenvoldkit::LessonStatus status);
  virtual void reloadLesson();

  void handleLessonReload(brenvoldkit::Result<LessonPtr> result) override;
  void setLessonEnd(platform::Clock::Wall end) override;
  void finishLessonNow() override;
  void studentSelectionChanged(const std::set<platform::ui::IndexPath>& selectedStudents) override;

  // Actions
  void leaveClassroomButtonPressed() { leaveClassroom(); }
  void contentButtonPressed() { editLesson(); }
  void updateTimer() { reloadLesson(); }
  void editStudentsButtonPressed();
  void activateAllStudentsButtonPressed();
  void cancelEditingButtonPressed();
  void saveStudentsButtonPressed();

 private:
  void styleLessonActionButton();
  void stopTimer();
  /// Whether the classroom's navigation is the top of a sliding container on screen.
  bool isShownInSlidingContainer() const;
  /// Makes the teacher screen the top again, unless the classroom was replaced meanwhile.
  void returnToTeacherScreen();
  std::shared_ptr<ActiveLessonViewController> self();
  /// The teacher whose classroom this is: what runs late runs only while she has not left.
  UserLifetime::Token user() const;
  /// Reads the lesson again for the classroom.
  void reread(const std::string& uuid);
  /// A lesson step's answer, applied while the teacher stays and the classroom lives.
  std::function<void(LessonPtr)> applying();

  std::shared_ptr<TeacherConsole> console_;
  std::shared_ptr<platform::ui::NavigationController> manageLessonsNavViewController_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> manageLessonActivityIndicator_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> leaveClassroomActivityIndicator_;
  std::shared_ptr<platform::RunLoop::Timer> timer_;
  UserLifetime::Registration timerStop_;
  bool lessonManuallyFinished_ = false;
  std::shared_ptr<StudentsViewController> studentsViewController_;
  std::shared_ptr<ActiveLesson> activeLesson_;
  bool actionButtonEnabled_ = true;
};

/// Whole minutes from now to `date` in the calendar, counted on both times cut to the minute (at
/// 10:00:59 an end at 10:45:30 is 45 minutes away); negative for a past date. None when the
/// calendar cannot name either time.
std::optional<std::int64_t> distanceFromNowInMinutes(
    platform::Clock::Wall date, platform::Clock::Wall now,
    const platform::Calendar& calendar = platform::Calendar::current());

}  // namespace brenvold
