// SPDX-License-Identifier: Apache-2.0
#include "app/education/TeacherViewController.h"
#include "app/support/StringHelpers.h"

#include "app/components/ShowAlert.h"
#include "app/components/SideMenuButton.h"
#include "app/education/ActiveLessonViewController.h"
#include "app/education/EducationTheme.h"
#include "app/education/LessonContentEditor.h"
#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "app/support/ViewControllerAdditions.h"
#include "kit/core/Filters.h"
#include "kit/education/LessonApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using brenvoldkit::Filters;
using brenvoldkit::LessonStatus;
using brenvoldkit::Result;
namespace ControlEvent = platform::ui::ControlEvent;
using platform::ui::Rect;
namespace Autoresizing = platform::ui::AutoresizingMask;

namespace {

// Runs the teacher's start screen, where a course and a lesson template are chosen and a classroom
// is entered. The embedded lists are wired up in prepare and the templates are loaded through the
// console. On each appearance a lookup for an unfinished lesson starts; a lesson it finds, like
// one made by joinClassroom, goes to showActiveLesson, which swaps the classroom in as the sliding
// controller's top screen. Callbacks are tied to the user's session token, and a reload of the
// templates clears the chosen one.
constexpr const char* kActiveLessonStoryboard = "Active Lesson";

}  // namespace

// The console must not be null: user() and viewDidLoad dereference it without a check.
TeacherViewController::TeacherViewController(std::shared_ptr<TeacherConsole> console) : console_(std::move(console)) {}

// Works only while a shared_ptr owns the controller, so it must not be called from the
// constructor.
std::shared_ptr<TeacherViewController> TeacherViewController::self() {
  return std::static_pointer_cast<TeacherViewController>(shared_from_this());
}

void TeacherViewController::loadView() {
  // The interface file: courses above, templates below, the join button at the foot.
  ViewController::loadView();
  auto root = view();
  const double width = root->bounds().width();
  const double height = root->bounds().height();
  coursesLabel->setFrame(Rect(16, 8, width - 32, 24));
  root->addSubview(coursesLabel);
  coursesContainerView->setFrame(Rect(0, 36, width, 120));
  coursesContainerView->setAutoresizingMask(Autoresizing::flexibleWidth);
  root->addSubview(coursesContainerView);
  // The fixed numbers leave room for the courses above and the button below. With a height of 600
  // the list runs from 164 to 524 and the button from 534 to 584, leaving 16 points under it.
  lessonTemplatesContainerView->setFrame(Rect(0, 164, width, height - 164 - 76));
  lessonTemplatesContainerView->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  root->addSubview(lessonTemplatesContainerView);
  joinClassRoomButton->setFrame(Rect((width - 280) / 2, height - 66, 280, 50));
  joinClassRoomButton->setAutoresizingMask(Autoresizing::flexibleTopMargin);
  joinClassRoomButton->setAccessibilityIdentifier("joinClassroom");
  joinClassRoomButton->addTarget(ControlEvent::touchUpInside, [this] { joinClassroomButtonPressed(); });
  root->addSubview(joinClassRoomButton);
  manageLessonsActivityIndicator->setFrame(Rect(width - 36, 10, 20, 20));
  root->addSubview(manageLessonsActivityIndicator);
  addSideMenuButton(self());
}

void TeacherViewController::viewDidLoad() {
  setTitle(localizedStringForKey("Prepare lesson"));
  const auto theme = educationThemeColor();
  if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(theme);
  joinClassRoomButton->setBackgroundColor(theme);
  joinClassRoomButton->setTitle(localizedStringForKey("edu_join_classroom"));
  coursesLabel->setText(localizedStringForKey("Courses"));
  // Started before the request goes out; the console posts stoppingIndicator() after a success as
  // well as after a failure.
  manageLessonsActivityIndicator->startAnimating();
  console_->loadSchoolData();
  console_->reloadLessonTemplates(stoppingIndicator(),
                                  forUser(user(), self(),
                                          [](TeacherViewController& teacher) {
                                            // The console runs this completion after a failed load
                                            // too, so the chosen template is dropped in both cases
                                            // and has to be picked again before joining.
                                            teacher.selectedLessonTemplate_.reset();
                                            if (teacher.lessonTemplatesViewController_)
                                              teacher.lessonTemplatesViewController_->reloadList();
                                          }),
                                  templatesFailed());
}

std::function<void()> TeacherViewController::templatesFailed() {
  return forUser(user(), self(), [](TeacherViewController& teacher) {
    // The failure is noted first and told second: if the alert cannot be shown now, the flag stays
    // set and viewDidAppear tries again.
    teacher.templatesFailureUntold_ = true;
    teacher.tellTemplatesFailure();
  });
}

void TeacherViewController::tellTemplatesFailure() {
  // An alert over a screen that is not in the window would be lost: it waits until the screen shows.
  if (!templatesFailureUntold_ || !isViewLoaded() || !view()->window() || presentedViewController()) return;
  // Cleared before the alert, so one failure is not told twice. Since this is a flag and not a
  // count, several failures while the screen is hidden give a single alert.
  templatesFailureUntold_ = false;
  showAlert(self(), "Failed to load lesson template", "Please try again");
}

void TeacherViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Picks up a failure that arrived while the screen was out of the window or covered by a
  // presented controller.
  tellTemplatesFailure();
}

UserLifetime::Token TeacherViewController::user() const { return console_->sessionToken(); }

std::function<void()> TeacherViewController::stoppingIndicator() {
  return forUser(user(), self(),
                 [](TeacherViewController& teacher) { teacher.manageLessonsActivityIndicator->stopAnimating(); });
}

void TeacherViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  enterClassRoomActivityIndicator_ =
      std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorView::Style::white);
  enterClassRoomActivityIndicator_->setHidesWhenStopped(true);
  // Centres the 20-point spinner in the button's height: a button 50 high puts it at y = 15.
  enterClassRoomActivityIndicator_->setFrame(Rect(10, (joinClassRoomButton->bounds().height() - 20) / 2, 20, 20));
  joinClassRoomButton->addSubview(enterClassRoomActivityIndicator_);
  auto frame = joinClassRoomButton->frame();
  frame.size.width = 280;
  joinClassRoomButton->setFrame(frame);
  enterClassRoomActivityIndicator_->startAnimating();
  reloadRunningLesson();
}

void TeacherViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any&) {
  // Both children get this screen as their delegate, and the templates list also takes it as its
  // data source. A destination of another type is left unwired and its member stays unset, which
  // is why later uses of the templates list test it for null.
  if (segue.identifier() == kEmbedLessonTemplatesSegue) {
    auto list = std::dynamic_pointer_cast<LessonTemplatesList>(segue.destination());
    if (!list) return;
    list->setDataSource(std::static_pointer_cast<LessonTemplatesViewControllerDataSource>(self()));
    list->setDelegate(std::static_pointer_cast<LessonTemplatesViewControllerDelegate>(self()));
    list->setTeacherViewController(self());
    lessonTemplatesViewController_ = list;
  } else if (segue.identifier() == kEmbedCoursesSegue) {
    auto courses = std::dynamic_pointer_cast<TeacherCoursesViewController>(segue.destination());
    if (!courses) return;
    courses->setDelegate(std::static_pointer_cast<TeacherCoursesViewControllerDelegate>(self()));
    coursesViewController_ = courses;
  }
}

TeacherViewController::LessonPtr TeacherViewController::runningLesson(const std::vector<LessonPtr>& lessons) {
  // Status is the outer loop, so an active lesson wins wherever it stands in the list. For
  // [preparation A, active B] the first pass returns B; for [preparation A, preparation C] that
  // pass finds nothing and the second returns A. Null entries are skipped, and nullptr means
  // neither status occurs.
  for (const auto status : {LessonStatus::active, LessonStatus::preparation}) {
    for (const auto& lesson : lessons) {
      if (lesson && lesson->status() == status) return lesson;
    }
  }
  return nullptr;
}

void TeacherViewController::reloadRunningLesson() {
  const auto me = console_->currentUserUuid();
  if (!me || me->empty()) return;  // without a uuid there is no lesson of hers to look up
  // The server leaves out just the finished lessons; runningLesson then narrows the answer to
  // active or in preparation.
  auto filter = Filters::and_(
      {Filters::whereField("ownerUuid")->isEqual(*me), Filters::whereField("status")->isNotEqual("FINISHED")});
  // Disabled while the lookup is under way, so that no second lesson is created before it is known
  // whether one is already running.
  joinClassRoomButton->setEnabled(false);
  brenvoldkit::LessonApi::getLessons(
      filter, postingTo<Result<std::vector<LessonPtr>>>(
                  platform::DispatchQueue::main(), user(), self(), [](TeacherViewController& teacher, auto result) {
                    if (!result) {
                      showAlert(teacher.self(), "Failed to reload lesson", "Please try again");
                    } else if (auto lesson = runningLesson(result.value())) {
                      teacher.showActiveLesson(lesson);
                    }
                    // Reached after a failure, a found lesson and an empty result alike, so the
                    // button comes back in each case. An empty result shows no alert, as having no
                    // running lesson is normal.
                    teacher.lookupAnswered();
                  }));
}

// Shared end of the running-lesson lookup and of createLesson: undoes the disabled button and the
// spinner that both set before their request.
void TeacherViewController::lookupAnswered() {
  joinClassRoomButton->setEnabled(true);
  if (enterClassRoomActivityIndicator_) enterClassRoomActivityIndicator_->stopAnimating();
}

void TeacherViewController::joinClassroom() {
  // Both choices are optionals dereferenced further down, so this check must stay ahead of
  // createLesson. Taking back the course or reloading the templates empties one of them again.
  if (!selectedCourse_ || !selectedLessonTemplate_) {
    showAlert(self(), "Select course and lesson profile",
              "To enter the classroom, you must have selected a class and a lesson profile.");
    return;
  }
  if (enterClassRoomActivityIndicator_) enterClassRoomActivityIndicator_->startAnimating();
  joinClassRoomButton->setEnabled(false);
  console_->createLesson(*selectedLessonTemplate_, *selectedCourse_,
                         forUser<Result<LessonPtr>>(user(), self(), [](TeacherViewController& teacher, auto result) {
                           // A template or course without a uuid also arrives here as a failure,
                           // although the console sent no request for it.
                           if (!result) {
                             showAlert(teacher.self(), "Failed to enter classroom", "Please try again");
                           } else {
                             teacher.showActiveLesson(result.value());
                           }
                           teacher.lookupAnswered();
                         }));
}

void TeacherViewController::showActiveLesson(LessonPtr lesson) {
  if (!lesson) return;
  // Keeps this screen alive to the end of the method, since replacing the sliding controller's top
  // screen may release its last other owner.
  auto keep = self();
  // The console holds the classroom's navigation controller weakly. One that is still alive is
  // reused; one that has been released comes back null and is built again from the storyboard.
  // Until the sliding controller takes it over, a new one is kept alive by this local pointer.
  auto navigation = console_->storedActiveLessonNavController();
  if (!navigation) {
    auto storyboard = platform::ui::Storyboard::storyboardWithName(kActiveLessonStoryboard);
    navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        storyboard ? storyboard->instantiateInitialViewController() : nullptr);
    if (!navigation) return;
    console_->setStoredActiveLessonNavController(navigation);
  }
  auto classroom = std::dynamic_pointer_cast<ActiveLessonViewController>(navigation->topViewController());
  if (!classroom) return;
  // The lesson is set before the names and buttons are refreshed, because a reused classroom may
  // still hold the previous one.
  classroom->setActiveLesson(std::make_shared<ActiveLesson>(std::move(lesson)));
  classroom->loadStudentNames();
  classroom->updateButtons();
  classroom->setManageLessonsNavViewController(navigationController());
  if (auto sliding = slidingViewController(*this)) sliding->setTopViewController(navigation);
}

void TeacherViewController::reloadLessonTemplates(std::function<void()> completion) {
  // Cheap to repeat: the console loads just what is absent and not already loading, so this also
  // retries a part that failed earlier.
  console_->loadSchoolData();
  // The completion is the opener's: it runs also when this screen went meanwhile.
  std::weak_ptr<TeacherViewController> weak = self();
  console_->reloadLessonTemplates(stoppingIndicator(),
                                  forUser(user(),
                                          [weak, completion] {
                                            // A vanished screen skips the selection and the list
                                            // but still reaches the completion below. For a living
                                            // screen the order matters: the completion finds the
                                            // selection cleared and the list already reloaded.
                                            if (auto teacher = weak.lock()) {
                                              teacher->selectedLessonTemplate_.reset();
                                              if (teacher->lessonTemplatesViewController_)
                                                teacher->lessonTemplatesViewController_->reloadData();
                                            }
                                            if (completion) completion();
                                          }),
                                  templatesFailed());
}

void TeacherViewController::openLessonTemplateEditor(brenvoldkit::LessonTemplate lessonTemplate, ViewMode mode) {
  auto storyboard = platform::ui::Storyboard::storyboardWithName(LessonContentEditor::kStoryboardName);
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
      storyboard ? storyboard->instantiateInitialViewController() : nullptr);
  // The editor is looked up inside the navigation controller before the model is made, so a
  // storyboard that yields no editor ends the method with nothing presented.
  auto editor =
      navigation ? std::dynamic_pointer_cast<LessonContentEditor>(navigation->visibleViewController()) : nullptr;
  if (!editor) return;
  auto model = LessonTemplateDataController::make(console_, std::move(lessonTemplate), mode);
  editor->setDataController(model);
  std::weak_ptr<TeacherViewController> weak = self();
  editor->setOnClose(forUser<std::shared_ptr<brenvoldkit::LessonContent>>(
      user(), self(),
      [weak, model](TeacherViewController& teacher, const std::shared_ptr<brenvoldkit::LessonContent>&) {
        // The handler holds the model, so it can still be asked after the editor closes. An edited
        // template needs a fresh read from the server, which also clears the selection; otherwise
        // redrawing the list is enough and the selection stays.
        if (model->hasBeenEdited()) {
          teacher.reloadLessonTemplates([weak] {
            auto again = weak.lock();
            if (again && again->lessonTemplatesViewController_) again->lessonTemplatesViewController_->reloadList();
          });
        } else if (teacher.lessonTemplatesViewController_) {
          teacher.lessonTemplatesViewController_->reloadList();
        }
      }));
  // Cancelling redraws the list without asking the server and leaves the chosen template as it
  // was. The weak pointer makes this a no-op once the teacher screen is gone.
  editor->setOnCancel([weak] {
    auto teacher = weak.lock();
    if (teacher && teacher->lessonTemplatesViewController_) teacher->lessonTemplatesViewController_->reloadList();
  });
  // A navigation controller is not pushed: the editor comes over the teacher screen.
  present(navigation, true);
}

void TeacherViewController::menuButtonPressed() { revealSideMenu(*this); }

}  // namespace brenvold
