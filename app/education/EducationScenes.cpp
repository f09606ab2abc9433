// SPDX-License-Identifier: Apache-2.0
#include "app/education/EducationScenes.h"

#include "app/components/ShellNavigation.h"
#include "app/education/ActiveLessonViewController.h"
#include "app/education/LessonTimeSelectionController.h"
#include "app/education/StudentStatusLegendViewController.h"
#include "app/education/StudentsStatusViewController.h"
#include "app/education/StudentsViewController.h"
#include "app/education/TeacherConsole.h"
#include "app/education/TeacherCoursesViewController.h"
#include "app/education/TeacherPlaceholderViewController.h"
#include "app/education/TeacherViewController.h"
#include "app/store/MissingAppsTableViewController.h"
#include "platform/ui/Device.h"
#include "platform/ui/Storyboard.h"

namespace brenvold {
namespace {

// Registers the scenes and segues of the two teacher storyboards as factories that run when a
// screen is needed. The factories that need a console call the console function at that moment, so
// a screen gets the console of its creation and not that of the registration. Embed segues carry a
// second function that picks the container view out of the source screen. The templates list is
// only referred to by name here; registerLessonProfileScenes registers the scene itself.
constexpr const char* kManageLessons = "Manage Lessons";
constexpr const char* kActiveLesson = "Active Lesson";

using platform::ui::SegueKind;
using platform::ui::Storyboard;
using platform::ui::View;
using platform::ui::ViewController;

// Returns the base type, so a factory with several branches, such as the initial scene of
// kManageLessons, has one return type for every screen it wraps.
template <class Screen>
std::shared_ptr<ViewController> inNavigation(std::shared_ptr<Screen> screen) {
  return std::make_shared<NavigationController>(std::move(screen));
}

// The lambdas below capture `console` by value because they outlive this call; a captured
// reference could dangle by the time a screen is made.
void registerManageLessons(const std::function<std::shared_ptr<TeacherConsole>()>& console) {
  // The teacher screen wants a regular width; a compact one gets the placeholder.
  Storyboard::registerInitialScene(kManageLessons, [console]() -> std::shared_ptr<ViewController> {
    // Read once, when the scene is made: a later change of size class doesn't exchange the screen
    // through this factory.
    const auto traits = platform::ui::Screen::main().traitCollection();
    if (traits.horizontalSizeClass == platform::ui::UserInterfaceSizeClass::compact) {
      return inNavigation(std::make_shared<TeacherPlaceholderViewController>());
    }
    // Only this branch asks for the console, so the placeholder can be made without one.
    return inNavigation(std::make_shared<TeacherViewController>(console()));
  });
  // Unlike the compact branch above, this named scene gives the placeholder without a navigation
  // controller.
  Storyboard::registerScene(kManageLessons, "TeacherPlaceholderViewController",
                            [] { return std::make_shared<TeacherPlaceholderViewController>(); });
  // The courses grid gets the console's session and not the console, so `console()` must not
  // return null when this segue runs.
  Storyboard::registerSegue<TeacherViewController>(
      TeacherViewController::kEmbedCoursesSegue,
      {SegueKind::embed, [console] { return std::make_shared<TeacherCoursesViewController>(console()->session()); },
       [](ViewController& source) -> std::shared_ptr<View> {
         // The cast is unchecked. It holds because the segue is registered for
         // TeacherViewController, so the source has to be one.
         return static_cast<TeacherViewController&>(source).coursesContainerView;
       }});
  // The templates list is the scene "LessonTemplatesViewController" of this storyboard.
  Storyboard::registerSegue<TeacherViewController>(
      TeacherViewController::kEmbedLessonTemplatesSegue,
      {SegueKind::embed, Storyboard::sceneFactory(kManageLessons, "LessonTemplatesViewController"),
       [](ViewController& source) -> std::shared_ptr<View> {
         return static_cast<TeacherViewController&>(source).lessonTemplatesContainerView;
       }});
}

void registerActiveLesson(const std::function<std::shared_ptr<TeacherConsole>()>& console) {
  Storyboard::registerInitialScene(
      kActiveLesson, [console] { return inNavigation(std::make_shared<ActiveLessonViewController>(console())); });
  Storyboard::registerSegue<ActiveLessonViewController>(
      ActiveLessonViewController::kEmbedStudentsSegue,
      {SegueKind::embed, [console] { return std::make_shared<StudentsViewController>(console()); },
       [](ViewController& source) -> std::shared_ptr<View> {
         return static_cast<ActiveLessonViewController&>(source).studentsContainerView;
       }});
  // A modal screen stands outside the presenter's navigation stack, so it is wrapped in a
  // navigation controller of its own. The picker gets just the session token, taken when it opens.
  Storyboard::registerSegue<ActiveLessonViewController>(
      ActiveLessonViewController::kShowTimeSelectionSegue,
      {SegueKind::modal,
       [console] { return inNavigation(std::make_shared<LessonTimeSelectionController>(console()->sessionToken())); }});
  Storyboard::registerSegue<StudentsViewController>(
      StudentsViewController::kShowStudentStatusSegue,
      {SegueKind::modal,
       [console] { return inNavigation(std::make_shared<StudentsStatusViewController>(console()->session())); }});
  Storyboard::registerSegue<StudentsViewController>(
      StudentsViewController::kShowLegendSegue,
      {SegueKind::modal, [] { return inNavigation(std::make_shared<StudentStatusLegendViewController>()); }});
  // Both segue names lead to the same list screen. A push needs a surrounding navigation
  // controller, which the status screen has from the modal segue above.
  for (const char* missing :
       {StudentsStatusViewController::kShowMissingAppsSegue, StudentsStatusViewController::kShowMissingLicensesSegue}) {
    Storyboard::registerSegue<StudentsStatusViewController>(
        missing, {SegueKind::push, [] { return std::make_shared<MissingAppsTableViewController>(); }});
  }
}

}  // namespace

// The function is kept in the registered factories and called long after this returns, so whatever
// it captures must live as long as the registrations do.
void registerEducationScenes(const std::function<std::shared_ptr<TeacherConsole>()>& console) {
  registerManageLessons(console);
  registerActiveLesson(console);
}

}  // namespace brenvold
