// SPDX-License-Identifier: Apache-2.0
#include "app/education/ActiveLessonViewController.h"
#include "app/support/StringHelpers.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/components/ShowAlert.h"
#include "app/config/ColorHex.h"
#include "app/education/EducationTheme.h"
#include "app/education/LessonContentEditor.h"
#include "app/education/LessonTemplateDataController.h"
#include "app/education/MainClock.h"
#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "app/support/ViewControllerAdditions.h"
#include "kit/accounts/UserGroupApi.h"
#include "kit/education/LessonApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

namespace brenvold {

using brenvoldkit::ApiError;
using brenvoldkit::LessonStatus;
using brenvoldkit::Result;
using brenvoldkit::StudentStatus;
using platform::CalendarUnit;
using platform::Clock;
namespace ControlEvent = platform::ui::ControlEvent;
namespace ControlState = platform::ui::ControlState;
using platform::ui::Rect;
namespace Autoresizing = platform::ui::AutoresizingMask;

namespace {

// Runs the classroom screen of one lesson: its buttons, exam banner, students grid and refresh
// timer. Changes of the end time, the lesson's state or the students go to the server, and the
// lesson that comes back passes through applyOnMainQueue to apply, which replaces the held lesson
// and redraws from it. The held ActiveLesson is shared state, so it is touched on the main queue.
// Answers are bound to the teacher's session, and mostly to this controller. A lesson that comes
// back finished makes the classroom return to the teacher's screen.
Clock::Wall dateOfMilliseconds(std::int64_t milliseconds) {
  return Clock::Wall(std::chrono::duration_cast<Clock::Wall::duration>(std::chrono::milliseconds(milliseconds)));
}

platform::DispatchQueue& mainQueue() { return platform::DispatchQueue::main(); }

}  // namespace

// Both dates are cut to whole minutes before they are compared, so seconds never count: from
// 10:00:50 to 10:05:10 the components are 10:00 and 10:05, which gives 5 although only 4 minutes
// 20 seconds lie between.
std::optional<std::int64_t> distanceFromNowInMinutes(Clock::Wall date, Clock::Wall current,
                                                     const platform::Calendar& calendar) {
  const std::initializer_list<CalendarUnit> units{CalendarUnit::year, CalendarUnit::month, CalendarUnit::day,
                                                  CalendarUnit::hour, CalendarUnit::minute};
  return calendar.minutesBetween(calendar.dateComponents(units, current), calendar.dateComponents(units, date));
}

ActiveLessonViewController::ActiveLessonViewController(std::shared_ptr<TeacherConsole> console)
    : console_(std::move(console)) {}

// The timer's block holds the classroom weakly, so the classroom can go while the timer is still
// scheduled; it is stopped here.
ActiveLessonViewController::~ActiveLessonViewController() { stopTimer(); }

// Needs a classroom owned by a shared_ptr, so it must not be called from the constructor or the
// destructor.
std::shared_ptr<ActiveLessonViewController> ActiveLessonViewController::self() {
  return std::static_pointer_cast<ActiveLessonViewController>(shared_from_this());
}

// Asked of the console at each use, so a request is bound to the session current when it is sent.
UserLifetime::Token ActiveLessonViewController::user() const { return console_->sessionToken(); }

void ActiveLessonViewController::setActiveLesson(std::shared_ptr<ActiveLesson> activeLesson) {
  activeLesson_ = std::move(activeLesson);
  // The flag belongs to the previous lesson; left set, it would silence the alert when the new
  // lesson ends by itself.
  lessonManuallyFinished_ = false;
}

void ActiveLessonViewController::loadView() {
  // The interface file.
  ViewController::loadView();
  auto root = view();
  const double width = root->bounds().width();
  const double height = root->bounds().height();
  examBannerView->setFrame(Rect(0, 0, width, 50));
  examBannerView->setAutoresizingMask(Autoresizing::flexibleWidth);
  examBannerLabel->setFrame(Rect(16, 15, width - 32, 20));
  examBannerView->addSubview(examBannerLabel);
  root->addSubview(examBannerView);
  // The constraint is kept because updateExamBanner moves its constant between 50 and 0.
  examBannerHeightConstraint = examBannerView->heightAnchor().constraintEqualToConstant(50);
  examBannerHeightConstraint->setActive(true);

  lessonActionButton->setFrame(Rect(16, 66, 250, 44));
  lessonActionButton->setAccessibilityIdentifier("lessonAction");
  // One button serves both starting and extending: the picker's chosen end reaches setLessonEnd,
  // which starts the lesson if it is still in preparation.
  lessonActionButton->addTarget(ControlEvent::touchUpInside, [this] { triggerSegue(kShowTimeSelectionSegue); });
  root->addSubview(lessonActionButton);
  contentButton->setFrame(Rect(282, 66, 120, 44));
  contentButton->addTarget(ControlEvent::touchUpInside, [this] { contentButtonPressed(); });
  root->addSubview(contentButton);

  // Each button is 110 wide with a gap of 8, so the five start at 16, 134, 252, 370 and 488. A
  // hidden button keeps its place.
  double x = 16;
  for (const auto& button :
       {allStudentsButton, editStudentsButton, activateAllStudentsButton, cancelActionsButton, saveActionsButton}) {
    button->setFrame(Rect(x, 126, 110, 32));
    root->addSubview(button);
    x += 118;
  }
  editStudentsButton->setTitle(localizedStringForKey("Edit"));
  editStudentsButton->addTarget(ControlEvent::touchUpInside, [this] { editStudentsButtonPressed(); });
  activateAllStudentsButton->addTarget(ControlEvent::touchUpInside, [this] { activateAllStudentsButtonPressed(); });
  cancelActionsButton->addTarget(ControlEvent::touchUpInside, [this] { cancelEditingButtonPressed(); });
  saveActionsButton->addTarget(ControlEvent::touchUpInside, [this] { saveStudentsButtonPressed(); });

  // The grid begins 16 below the button row, 126 + 32 + 16 = 174, and takes the rest of the
  // height.
  studentsContainerView->setFrame(Rect(0, 174, width, height - 174));
  studentsContainerView->setAutoresizingMask(Autoresizing::flexibleWidth | Autoresizing::flexibleHeight);
  root->addSubview(studentsContainerView);

  // Created here because viewDidLoad sets its title without a null check.
  leaveClassroomButton = std::make_shared<platform::ui::BarButtonItem>(
      "Exit", platform::ui::BarButtonItem::Style::plain, [this] { leaveClassroomButtonPressed(); });
  navigationItem()->setLeftBarButtonItem(leaveClassroomButton);
}

void ActiveLessonViewController::viewDidLoad() {
  setUpActivityIndicators();
  setTitle(localizedStringForKey("Classroom"));
  const auto theme = educationThemeColor();
  if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(theme);
  leaveClassroomButton->setTitle(localizedStringForKey("Exit"));
  allStudentsButton->setTitle(localizedStringForKey("All students"));
  contentButton->setTitle(localizedStringForKey("Content"));
  contentButton->setTitleColor(theme);
  activateAllStudentsButton->setTitle(localizedStringForKey("Activate all"));
  activateAllStudentsButton->setTitleColor(theme);
  activateAllStudentsButton->setTitleColor(colorWithRGBHex(0xA3A3A3), ControlState::disabled);
  saveActionsButton->setTitle(localizedStringForKey("Save"));
  saveActionsButton->setTitleColor(theme);
  cancelActionsButton->setTitle(localizedStringForKey("Cancel"));
  cancelActionsButton->setTitleColor(theme);
  editStudentsButton->setTitleColor(theme);
  editStudentsButton->setTintColor(theme);
  examBannerLabel->setText(localizedStringForKey("edu_exam"));
}

void ActiveLessonViewController::setUpActivityIndicators() {
  using Indicator = platform::ui::ActivityIndicatorView;
  manageLessonActivityIndicator_ = std::make_shared<Indicator>(Indicator::Style::white);
  manageLessonActivityIndicator_->setHidesWhenStopped(true);
  // Centred in the height of the 44-point button: 12 above, 20 for the indicator, 12 below.
  manageLessonActivityIndicator_->setFrame(Rect(10, 12, 20, 20));
  lessonActionButton->addSubview(manageLessonActivityIndicator_);
  auto frame = lessonActionButton->frame();
  frame.size.width = 250;
  lessonActionButton->setFrame(frame);

  leaveClassroomActivityIndicator_ = std::make_shared<Indicator>(Indicator::Style::white);
  leaveClassroomActivityIndicator_->setHidesWhenStopped(true);
  // The indicator is added behind the items already there, so the exit button stays the first and
  // the one updateButtons reaches through leftBarButtonItem.
  auto items = navigationItem()->leftBarButtonItems();
  if (!items.empty()) {
    items.push_back(std::make_shared<platform::ui::BarButtonItem>(leaveClassroomActivityIndicator_));
    navigationItem()->setLeftBarButtonItems(items);
  }
}

void ActiveLessonViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The classroom appears with editing off, which also sets which of the edit, activate, cancel
  // and save buttons show.
  setEditing(false, false);
  updateButtons();
  updateExamBanner();
  hideShadowImageInNavigationBar(*this);
  // The timer can still be running when the classroom comes back from under the picker or the
  // editor; a second one would double the refreshes.
  if (!timer_) {
    // A strong reference here would let the repeating timer keep the classroom alive, and the
    // destructor that stops it would not run.
    std::weak_ptr<ActiveLessonViewController> weak = self();
    timer_ = platform::RunLoop::main().scheduleTimer(
        platform::Seconds(kRefreshSeconds), true,
        [weak] {
          if (auto classroom = weak.lock()) classroom->updateTimer();
        },
        platform::Seconds(kRefreshToleranceSeconds));
    // The teacher's timer: her end stops it.
    timerStop_ = user().stopOnEnd([timer = timer_] { timer->invalidate(); });
  }
}

void ActiveLessonViewController::viewWillDisappear(bool animated) {
  setEditing(false, false);
  ViewController::viewWillDisappear(animated);
}

void ActiveLessonViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // The time picker or the editor covering the classroom leave it in its container: it keeps
  // refreshing. Out of the container, it refreshes no more.
  std::weak_ptr<ActiveLessonViewController> weak = self();
  // The check waits for a later turn of the main queue, so it sees the container as it is once the
  // current change of screens has returned. By then the classroom may be gone, hence the weak
  // reference.
  mainQueue().async([weak] {
    auto classroom = weak.lock();
    if (classroom && !classroom->isShownInSlidingContainer()) classroom->stopTimer();
  });
}

// May be called repeatedly and without a timer. Clearing timer_ is what lets viewWillAppear
// schedule a new one, and dropping timerStop_ gives up the hook on the session's end that belonged
// to the old timer.
void ActiveLessonViewController::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  timerStop_.reset();
}

// True while this classroom's navigation controller is the container's top one and the container
// itself is in a window. It says nothing about what is presented over the classroom, so a covered
// classroom still counts as shown.
bool ActiveLessonViewController::isShownInSlidingContainer() const {
  auto navigation = navigationController();
  auto sliding = navigation ? slidingViewController(*navigation) : nullptr;
  if (!sliding || sliding->topViewController() != navigation) return false;
  // Asks for the view only if it is loaded, so that the question does not itself load the
  // container's view.
  auto container = sliding->viewIfLoaded();
  return container && container->window();
}

void ActiveLessonViewController::returnToTeacherScreen() {
  auto navigation = navigationController();  // kept while the container lets go of it
  auto sliding = navigation ? slidingViewController(*navigation) : nullptr;
  // Once another controller is on top this does nothing, so a late answer to a deletion cannot
  // pull the teacher away from a screen opened since.
  if (!sliding || sliding->topViewController() != navigation || !manageLessonsNavViewController_) return;
  sliding->setTopViewController(manageLessonsNavViewController_);
}

void ActiveLessonViewController::setEditing(bool editing, bool animated) {
  ViewController::setEditing(editing, animated);
  // The grid arrives through the embed segue and may not be there yet; the buttons are switched
  // either way.
  if (studentsViewController_) studentsViewController_->setEditing(editing, animated);
  editStudentsButton->setHidden(editing);
  activateAllStudentsButton->setHidden(!editing);
  cancelActionsButton->setHidden(!editing);
  saveActionsButton->setHidden(!editing);
}

void ActiveLessonViewController::updateButtons() {
  // Without a lesson the classroom looks finished: exit is possible, content and the action button
  // are not.
  const auto status = activeLesson_ ? activeLesson_->lesson->status() : LessonStatus::finished;
  updateLessonActionButton(status);
  // Runs for an unknown status too, where updateLessonActionButton changes nothing: exit is barred
  // only while the lesson is active.
  if (auto item = navigationItem()->leftBarButtonItem()) item->setEnabled(status != LessonStatus::active);
}

// Derives the exit, content and action buttons together from the status. An unknown status returns
// before the title and style are set, so the buttons keep what the last known status gave them.
void ActiveLessonViewController::updateLessonActionButton(LessonStatus status) {
  std::string title;
  switch (status) {
    case LessonStatus::preparation:
      if (leaveClassroomButton) leaveClassroomButton->setEnabled(true);
      contentButton->setEnabled(true);
      actionButtonEnabled_ = true;
      title = localizedStringForKey("Start lesson");
      break;
    case LessonStatus::active: {
      if (leaveClassroomButton) leaveClassroomButton->setEnabled(false);
      contentButton->setEnabled(true);
      actionButtonEnabled_ = true;
      // Stays 0 when the lesson has no desired end or the calendar gives no distance, so the title
      // then reads as 0 minutes left.
      std::int64_t minutes = 0;
      if (activeLesson_ && activeLesson_->lesson->desiredEndTime()) {
        minutes = distanceFromNowInMinutes(dateOfMilliseconds(*activeLesson_->lesson->desiredEndTime()), mainClockNow())
                      .value_or(0);
      }
      title = platform::formatLocalized(localizedStringForKey("%d minutes left"), {std::to_string(minutes)});
      break;
    }
    case LessonStatus::finished:
      if (leaveClassroomButton) leaveClassroomButton->setEnabled(true);
      contentButton->setEnabled(false);
      actionButtonEnabled_ = false;
      title = localizedStringForKey("Lesson finished");
      break;
    case LessonStatus::unknown:
      return;
  }
  lessonActionButton->setTitle(title);
  styleLessonActionButton();
}

// Shared with setLessonEnd and finishLessonNow, which clear actionButtonEnabled_ to block a second
// press while a request runs; the next updateButtons with a known status decides it anew.
void ActiveLessonViewController::styleLessonActionButton() {
  lessonActionButton->setEnabled(actionButtonEnabled_);
  lessonActionButton->setBackgroundColor(actionButtonEnabled_ ? educationThemeColor()
                                                              : platform::Color::white(2.0 / 3.0));
}

void ActiveLessonViewController::updateExamBanner() {
  const bool exam = activeLesson_ && activeLesson_->lesson->type() == brenvoldkit::LessonType::exam;
  examBannerView->setHidden(!exam);
  // Hiding the banner does not change its height constraint, so the constant goes to 0 as well to
  // give up the 50 points.
  if (examBannerHeightConstraint) examBannerHeightConstraint->setConstant(exam ? 50 : 0);
}

// Wires the controllers the storyboard creates: the embedded grid gets the classroom as data
// source and delegate, the time picker gets it as delegate along with the schedule and the current
// end. Other segues, or destinations of another type, pass untouched.
void ActiveLessonViewController::prepare(platform::ui::StoryboardSegue& segue, const std::any&) {
  if (segue.identifier() == kEmbedStudentsSegue) {
    auto grid = std::dynamic_pointer_cast<StudentsViewController>(segue.destination());
    if (!grid) return;
    grid->setDataSource(std::static_pointer_cast<StudentsViewControllerDataSource>(self()));
    grid->setSelectionDelegate(std::static_pointer_cast<StudentSelectionDelegate>(self()));
    studentsViewController_ = grid;
    return;
  }
  if (segue.identifier() != kShowTimeSelectionSegue) return;
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(segue.destination());
  auto picker =
      navigation ? std::dynamic_pointer_cast<LessonTimeSelectionController>(navigation->topViewController()) : nullptr;
  if (!picker) return;
  picker->setDelegate(std::static_pointer_cast<LessonTimeSelectionControllerDelegate>(self()));
  picker->setLessonScheduleSettings(console_->storedLessonScheduleSettings());
  // The picker needs to know whether it moves the end of a running lesson or picks one for a
  // lesson still to be started.
  picker->setActiveLessonMode(activeLesson_ && activeLesson_->lesson->status() == LessonStatus::active);
  if (activeLesson_ && activeLesson_->lesson->desiredEndTime()) {
    picker->presetEnd(dateOfMilliseconds(*activeLesson_->lesson->desiredEndTime()));
  }
}

// Sends a new end for the held lesson, then starts the lesson if the server's answer says it is
// still in preparation. The action button stays disabled meanwhile, and is decided again when a
// lesson is applied.
void ActiveLessonViewController::setLessonEnd(Clock::Wall end) {
  if (!activeLesson_) return;
  manageLessonActivityIndicator_->startAnimating();
  actionButtonEnabled_ = false;
  styleLessonActionButton();
  // The answer handler keeps this lesson, so it works on the one that was sent even if a timer
  // refresh has replaced the held lesson by then.
  const auto lesson = activeLesson_->lesson;
  // The end is stored as whole milliseconds since the clock's epoch, so 1.5 seconds after it
  // becomes 1500. It is set on the held lesson before the server has agreed.
  lesson->setDesiredEndTime(std::chrono::duration_cast<std::chrono::milliseconds>(end.time_since_epoch()).count());

  auto answered = forUser<Result<LessonPtr>>(
      user(), self(), [lesson](ActiveLessonViewController& classroom, Result<LessonPtr> result) {
        if (!result) {
          if (isLessonOutsideTimetable(result.error())) {
            showAlert(classroom.self(), "Lesson is outside of the timetable",
                      "Please pick a time frame inside of the timetable");
          } else {
            showAlert(classroom.self(), "Failed to update time", "Please try again");
          }
          // The refused end is already in the held lesson; reading the lesson again brings back
          // the server's end and, through apply, a usable action button.
          if (auto uuid = pathUuid(*lesson)) classroom.reread(*uuid);
        } else if (result.value()->status() == LessonStatus::preparation) {
          classroom.console_->performLessonAction(brenvoldkit::LessonAction(brenvoldkit::LessonActionType::start),
                                                  *lesson, classroom.applying());
        } else {
          classroom.applyOnMainQueue(result.value());
        }
        // Reached on each path once the update is answered; after a start request it does not wait
        // for that second answer.
        classroom.manageLessonActivityIndicator_->stopAnimating();
      });
  // Without a usable uuid there is no path to send to. The error is posted rather than called
  // directly, so the handler runs after this method has returned, just as for a server's answer.
  if (!pathUuid(*lesson)) return mainQueue().async([answered] { answered(ApiError::updateWithoutUuid()); });
  brenvoldkit::LessonApi::update(lesson, postingTo<Result<LessonPtr>>(mainQueue(), answered));
}

void ActiveLessonViewController::finishLessonNow() {
  if (!activeLesson_) return;
  manageLessonActivityIndicator_->startAnimating();
  actionButtonEnabled_ = false;
  styleLessonActionButton();
  // No refresh may read the lesson while it is being stopped.
  stopTimer();
  // Set before the request, because apply reads it when the finished lesson comes back and then
  // leaves out the alert about an automatic stop.
  lessonManuallyFinished_ = true;
  console_->performLessonAction(brenvoldkit::LessonAction(brenvoldkit::LessonActionType::stop), *activeLesson_->lesson,
                                applying());
}

// Does nothing without a lesson or a usable uuid, and reports neither case.
void ActiveLessonViewController::reloadLesson() {
  if (!activeLesson_) return;
  if (const auto uuid = pathUuid(*activeLesson_->lesson)) reread(*uuid);
}

// Works from the uuid alone, so the answer is a new lesson object that replaces the held one in
// apply instead of being merged into it.
void ActiveLessonViewController::reread(const std::string& uuid) {
  brenvoldkit::LessonApi::get(
      uuid,
      postingTo<Result<LessonPtr>>(mainQueue(), user(), self(), [](ActiveLessonViewController& classroom, auto result) {
        classroom.handleLessonReload(std::move(result));
      }));
}

// The callback handed to the console's lesson actions. It takes a bare lesson without an error,
// and a null one changes nothing.
std::function<void(ActiveLessonViewController::LessonPtr)> ActiveLessonViewController::applying() {
  return forUser<LessonPtr>(user(), self(), [](ActiveLessonViewController& classroom, LessonPtr lesson) {
    classroom.applyOnMainQueue(std::move(lesson));
  });
}

// On failure the held lesson stays as it was, and a pull-to-refresh still spinning in the grid is
// ended here because lessonReloaded is not reached.
void ActiveLessonViewController::handleLessonReload(Result<LessonPtr> result) {
  if (!result) {
    showAlert(self(), "Failed to reload lesson", "Please try again");
    if (studentsViewController_) studentsViewController_->refresher->endRefreshing();
    return;
  }
  applyOnMainQueue(result.value());
}

// Single way in for the lessons requests bring back: it moves to the main queue and binds the work
// to the user once more, as the session may end between the answer and its turn.
void ActiveLessonViewController::applyOnMainQueue(LessonPtr lesson) {
  if (!lesson) return;
  mainQueue().async(forUser(user(), self(), [lesson = std::move(lesson)](ActiveLessonViewController& classroom) {
    classroom.apply(lesson);
  }));
}

// By value: leaving the classroom drops the lesson held, and this one is still read after it.
void ActiveLessonViewController::apply(LessonPtr lesson) {  // NOLINT(performance-unnecessary-value-param)
  if (!lesson) return;
  // Leaving makes the container let go of the classroom, perhaps its last owner, while this method
  // still uses its members.
  auto keep = self();
  // The answer replaces the held lesson first: a lesson the server reports finished is never
  // deleted on leaving, whatever state was held before.
  if (activeLesson_) activeLesson_->lesson = lesson;
  // A classroom that was left changes no screen.
  if (!isShownInSlidingContainer()) {
    updateButtons();
    return;
  }
  if (lesson->status() == LessonStatus::finished) {
    // Left before the alert is shown, since the alert is presented on the teacher's screen, which
    // has to be in place by then. The status is finished, so leaving sends no deletion.
    leaveClassroom();
    if (!lessonManuallyFinished_) showLessonFinishedAlert();
  }
  updateButtons();
  if (studentsViewController_) studentsViewController_->lessonReloaded();
}

void ActiveLessonViewController::showLessonFinishedAlert() {
  // The classroom has been left by now, so the alert goes to the top of the teacher's own stack;
  // without one there is nothing to present on.
  auto top = manageLessonsNavViewController_ ? manageLessonsNavViewController_->topViewController() : nullptr;
  if (!top) return;
  auto alert = std::make_shared<platform::ui::AlertController>(
      localizedStringForKey("Lesson finished"),
      localizedStringForKey("The lesson has finished and was automatically stopped"),
      platform::ui::AlertController::Style::alert);
  alert->addAction(std::make_shared<platform::ui::AlertAction>("OK", platform::ui::AlertAction::Style::default_));
  top->present(alert, true);
}

// A lesson still in preparation was never held, so it is deleted on the server and the screen
// changes only when that is answered. Any other lesson, or one without a usable uuid, is left at
// once and stays on the server.
void ActiveLessonViewController::leaveClassroom() {
  // The deletion request and the change of screens both need the classroom alive until they are
  // done with it.
  auto keep = self();
  leaveClassroomActivityIndicator_->startAnimating();
  const auto lesson = activeLesson_ ? activeLesson_->lesson : nullptr;
  const auto uuid = lesson ? pathUuid(*lesson) : std::nullopt;
  if (lesson && lesson->status() == LessonStatus::preparation && uuid) {
    brenvoldkit::LessonApi::delete_(
        *uuid, postingTo<Result<std::string>>(
                   mainQueue(), user(), keep, [](ActiveLessonViewController& classroom, auto result) {
                     classroom.leaveClassroomActivityIndicator_->stopAnimating();
                     classroom.returnToTeacherScreen();
                     // A failed deletion does not keep the teacher in the classroom. The screen
                     // has changed by now, so the alert belongs on the teacher's top controller,
                     // with the classroom as fallback.
                     if (!result) {
                       auto navigation = classroom.manageLessonsNavViewController_;
                       std::shared_ptr<platform::ui::ViewController> top =
                           navigation ? navigation->topViewController() : nullptr;
                       showAlert(top ? top : classroom.self(), "Failed to delete lesson profile", "Please try again");
                     }
                   }));
  } else {
    returnToTeacherScreen();
  }
  manageLessonActivityIndicator_->stopAnimating();
  // Stopped at once, even while a deletion is pending, so no later tick asks for a lesson that is
  // about to vanish.
  stopTimer();
}

void ActiveLessonViewController::editLesson() {
  auto storyboard = platform::ui::Storyboard::storyboardWithName(LessonContentEditor::kStoryboardName);
  auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
      storyboard ? storyboard->instantiateInitialViewController() : nullptr);
  auto editor = navigation ? std::dynamic_pointer_cast<LessonContentEditor>(navigation->topViewController()) : nullptr;
  // Nothing is presented unless the storyboard gives a navigation controller with the editor on
  // top and a lesson is held.
  if (!editor || !activeLesson_) return;
  auto model = LessonTemplateDataController::make(console_, activeLesson_->lesson, ViewMode::edit);
  editor->setDataController(model);
  // The editor works on a copy: only a saved content becomes the classroom's lesson, so that a
  // cancelled edit never rides along with a later update.
  editor->setOnClose(forUser<std::shared_ptr<brenvoldkit::LessonContent>>(
      user(), self(),
      [model](ActiveLessonViewController& classroom, const std::shared_ptr<brenvoldkit::LessonContent>& saved) {
        // The editor hands back general lesson content; only a real lesson can replace the
        // classroom's, and a null or another kind is passed over.
        if (auto lesson = std::dynamic_pointer_cast<brenvoldkit::Lesson>(saved)) classroom.apply(lesson);
        // Read again after an edit, even when the saved lesson was just applied, so the classroom
        // ends up with the server's version.
        if (model->hasBeenEdited()) classroom.reloadLesson();
      }));
  // A navigation controller is not pushed: the editor comes over the classroom.
  present(navigation, true);
}

// Asks the user service for the names behind the uuids in the lesson's student states, then fills
// the list the grid shows. Students the service does not name get no row.
void ActiveLessonViewController::loadStudentNames() {
  if (!activeLesson_) return;
  std::set<std::string> uuids;
  for (const auto& [uuid, state] : activeLesson_->lesson->students()) uuids.insert(uuid);
  // The names belong to the lesson they were asked for, also when the classroom went meanwhile.
  brenvoldkit::UserGroupApi::retrieveResults(
      uuids, postingTo<brenvoldkit::Result<std::vector<brenvoldkit::UserGroupInfo>>>(
                 mainQueue(), user(), [weak = std::weak_ptr(self()), active = activeLesson_](auto answer) {
                   // A lookup that failed (refused, or too large to send) is told; an empty answer
                   // is a classroom without names.
                   if (!answer) {
                     if (auto classroom = weak.lock()) {
                       showAlert(classroom->self(), "Failed to reload lesson", "Please try again");
                     }
                     return;
                   }
                   auto infos = std::move(answer).value();
                   // The view points into the record being compared, so no name is copied; a
                   // missing name gives an empty view and sorts first.
                   const auto nameOf = [](const brenvoldkit::UserGroupInfo& info) {
                     return info.name ? std::string_view(*info.name) : std::string_view();
                   };
                   // Stable, so students with equal names keep the order of the answer. The
                   // comparison goes by character value: no name, "Ada", "Zoe", "ada".
                   std::stable_sort(infos.begin(), infos.end(),
                                    [&](const auto& a, const auto& b) { return nameOf(a) < nameOf(b); });
                   // The list is replaced before the grid reloads, because row i of the grid is
                   // entry i here.
                   active->students = std::move(infos);
                   auto classroom = weak.lock();
                   if (classroom && classroom->studentsViewController_)
                     classroom->studentsViewController_->collectionView->reloadData();
                 }));
}

// Changes one student in the held lesson only; nothing is sent to the server. Returns false when
// the row is invalid, has no uuid or already has that status.
bool ActiveLessonViewController::setStudentStatus(int row, StudentStatus status) {
  std::optional<StudentStates> states;
  if (!setStudentStatus(row, status, states)) return false;
  activeLesson_->lesson->setStudents(std::move(*states));
  return true;
}

// Collects changes in states instead of the lesson, so that a loop over many rows writes the
// lesson once. The return value tells whether this row changed anything.
bool ActiveLessonViewController::setStudentStatus(int row, StudentStatus status, std::optional<StudentStates>& states) {
  // The sign is tested before the cast, since -1 as an unsigned size would be a huge row.
  if (!activeLesson_ || row < 0 || static_cast<std::size_t>(row) >= activeLesson_->students.size()) return false;
  const auto& uuid = activeLesson_->students[static_cast<std::size_t>(row)].uuid;
  if (!uuid) return false;
  // Earlier changes of the same run count as held, so a uuid listed twice is compared with its
  // latest status.
  const auto& held = states ? *states : activeLesson_->lesson->students();
  const auto state = held.find(*uuid);
  // A student absent from the states is no match, so even inactive is written as a new entry.
  if (state != held.end() && state->second == status) return false;
  // The lesson's states are copied once, at the first change.
  if (!states) states = activeLesson_->lesson->students();
  (*states)[*uuid] = status;
  return true;
}

// Turns the grid's selection into student states and sends them in one update: a selected row
// becomes active, each other row inactive. With rows A and B both active and only A selected, just
// B changes.
void ActiveLessonViewController::saveStudentStates() {
  if (!activeLesson_) return;
  std::set<platform::ui::IndexPath> selected;
  if (studentsViewController_) {
    for (const auto& indexPath : studentsViewController_->collectionView->indexPathsForSelectedItems()) {
      selected.insert(indexPath);
    }
  }
  std::optional<StudentStates> states;
  for (std::size_t i = 0; i < activeLesson_->students.size(); ++i) {
    const auto row = static_cast<int>(i);
    const bool active = selected.contains(platform::ui::IndexPath(0, row));
    setStudentStatus(row, active ? StudentStatus::active : StudentStatus::inactive, states);
  }
  // states is still empty when no row differed from the lesson, so saving an unchanged selection
  // sends no request.
  if (!states) return;
  activeLesson_->lesson->setStudents(std::move(*states));
  auto answered =
      forUser<Result<LessonPtr>>(user(), self(), [](ActiveLessonViewController& classroom, Result<LessonPtr> result) {
        if (!result) {
          return showAlert(classroom.self(), "Failed to change active status for the students", "Please try again");
        }
        classroom.applyOnMainQueue(result.value());
      });
  const auto lesson = activeLesson_->lesson;
  // Same as in setLessonEnd: without a usable uuid the handler gets its error through the main
  // queue, and the teacher sees the usual alert.
  if (!pathUuid(*lesson)) return mainQueue().async([answered] { answered(ApiError::updateWithoutUuid()); });
  brenvoldkit::LessonApi::update(lesson, postingTo<Result<LessonPtr>>(mainQueue(), answered));
}

void ActiveLessonViewController::studentSelectionChanged(const std::set<platform::ui::IndexPath>& selectedStudents) {
  const std::size_t count = activeLesson_ ? activeLesson_->students.size() : 0;
  // Activating all makes sense while someone is unselected: with 3 students it is enabled at 2
  // selected and disabled at 3. Without a lesson the count is 0 and it stays disabled.
  activateAllStudentsButton->setEnabled(selectedStudents.size() < count);
}

void ActiveLessonViewController::editStudentsButtonPressed() { setEditing(true, true); }

void ActiveLessonViewController::activateAllStudentsButtonPressed() {
  // Editing is switched on first, so the grid is already in editing when all its students are
  // selected.
  setEditing(true, true);
  if (studentsViewController_) studentsViewController_->selectAllStudents();
}

void ActiveLessonViewController::cancelEditingButtonPressed() { setEditing(false, true); }

void ActiveLessonViewController::saveStudentsButtonPressed() {
  // The selection is read from the grid before editing ends, as it is the only record of what the
  // teacher chose.
  saveStudentStates();
  setEditing(false, true);
}

}  // namespace brenvold
