// SPDX-License-Identifier: Apache-2.0
// Every request a teacher's screen or her console starts, answered after she left (a failure, a
// success, or cancelled as her URL session ends with her): nothing is shown, written or sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "EducationScreenTestSupport.h"
#include "ProfileScreensTestSupport.h"
#include "app/education/CreateWeblinkTableViewController.h"
#include "app/education/LessonTemplateAppsViewController.h"
#include "app/education/LessonTemplateCellMorePopoverController.h"
#include "app/education/LessonTemplateCollectionViewCell.h"
#include "app/education/LessonTemplateViewController.h"
#include "app/education/LessonTemplatesViewController.h"
#include "app/education/LessonTimeSelectionController.h"

namespace brenvold::educationtest {
namespace {

using brenvoldkit::LessonStatus;
using platform::testing::FakeResponse;
using platform::testing::RecordedRequest;
using Json = nlohmann::json;

// Runs a table of requests, each under the three outcomes of Answer, and checks that an answer
// arriving after the teacher left changes nothing. A round builds a new session and console, opens
// the row's screens, clears the server's log, puts a held route on the row's path and then sends.
// The held handler blocks until a task on the main run loop has let the teacher leave and has
// stored a snapshot in atLeaving. The answer goes out after that, and the snapshot is compared
// with a new one, along with the requests received and the results told to console completions.
enum class Answer { failure, success, cancelled };

const char* name(Answer answer) {
  switch (answer) {
    case Answer::failure:
      return "failure";
    case Answer::success:
      return "success";
    case Answer::cancelled:
      return "cancelled";
  }
  // Reached by a value outside the three enumerators. With no default case above, a compiler can
  // still warn when a new Answer lacks its own case.
  return "?";
}

/// One request of a teacher's screen or console.
struct Row {
  const char* what;
  /// Brings the screens to where the request starts.
  std::function<void()> open;
  /// Starts it.
  std::function<void()> send;
  /// The request the server answers once the teacher has left.
  std::string method, path;
  /// Its results on success.
  std::string success;
  /// Every request the server receives from `send` on, sorted.
  std::vector<std::string> sent;
  /// What the console's completion gets (for a console row), once.
  std::vector<std::string> told = {};
};

class TeacherLeftTest : public EducationScreenTest {
 protected:
  void SetUp() override {
    EducationScreenTest::SetUp();
    setTime(9, 0);
  }

  /// The next teacher signs in: a session, a console and a sliding container of her own, and the
  /// server's usual answers.
  void nextTeacher() {
    // The last round's screens are let go first. world() prints a section for teacher, classroom,
    // picker and menu whenever the pointer is set, so one left over would put an old screen into
    // the new round's snapshots.
    teacher.reset();
    teacherNavigation.reset();
    classroom.reset();
    classroomNavigation.reset();
    host.reset();
    editor.reset();
    picker.reset();
    form.reset();
    menu.reset();
    sliding = std::make_shared<platform::ui::SlidingViewController>();
    window->setRootViewController(sliding);
    // After a failure or success round the old URL session is still open, as leaveWhileServing
    // cancels it for Answer::cancelled alone. It is ended and settled here, before startSession,
    // so that the old requests don't run on into the new round.
    session->invalidateAndCancel();
    settle();
    startSession();
    // A new port is needed for each round because leaving ended the lifetime of the previous one.
    // Its user "me" is also the owner in algebra() and algebraTemplate(), so the template counts
    // as the teacher's own.
    port = std::make_shared<FakeSessionPort>();
    port->userUuid = "me";
    port->lookupBase = server.url("/lookup");
    // The console is made over the new port, so the caches that world() prints belong to this
    // round.
    console = TeacherConsole::make(port);
    told.clear();
    routeUsualAnswers();
  }
  // Answers for what the screens ask while they open, and for the requests beside the held one.
  // Running it each round also replaces the held handler that leaveWhileServing put on one path in
  // the round before. A new row's method and path should therefore be listed here too, or its
  // handler would stay on for the rows after it.
  void routeUsualAnswers() {
    const auto results = [](const std::string& json) { return FakeResponse::json(envelope(json)); };
    server.route("GET", api("/settings/LESSON_SCHEDULE"), results(R"([{"uuid":"s1","lessonScheduleHours":[]}])"));
    server.route("GET", api("/apps/ios/systemApps"), results("[]"));
    server.route("GET", api("/education/lessons"), results("[]"));
    server.route("POST", api("/education/lessons"), results("[" + lessonJson("PREPARATION").dump() + "]"));
    server.route("GET", api("/education/lesson/templates"), results("[" + algebra().dump() + "]"));
    // Reading and saving one template both answer with a bare object, while the list route above
    // wraps the same template in an array. The single lesson l-1 below, in contrast, comes as an
    // array of one.
    for (const char* method : {"GET", "PUT"}) {
      server.route(method, api("/education/lesson/templates/t-1"), results(algebra().dump()));
    }
    server.route("DELETE", api("/education/lesson/templates/t-1"), results(R"(["t-1"])"));
    server.route("POST", api("/apps"), results(R"([{"uuid":"w-9","type":"WEBCLIP","defaultName":"Week one"}])"));
    server.route("POST", api("/usergroup"), results(R"([{"uuid":"me","name":"Tara"},{"uuid":"s-1","name":"Sam"}])"));
    for (const char* method : {"GET", "PUT"}) {
      server.route(method, api("/education/lessons/l-1"), results("[" + lessonJson("ACTIVE").dump() + "]"));
    }
    server.route("DELETE", api("/education/lessons/l-1"), results(R"(["l-1"])"));
    server.route("POST", api("/education/lessons/l-1/actions"), results(R"([{"actionType":"START"}])"));
    server.route("GET", api("/apps/baseInfo"), results(R"([{"uuid":"a-1","type":"NATIVE","name":"Atlas"}])"));
    // The uuid "tok" leads to the licences path on the next line. In the app-picker row the token
    // answer arrives after she left, so that follow-up request must be missing from what the
    // server received.
    server.route("GET", api("/vpp/tokens"), results(R"([{"uuid":"tok"}])"));
    server.route("GET", api("/vpp/tok/licenses/baseInfo"), results("[]"));
  }
  static Json algebra() { return templateJson("t-1", "Algebra", "me"); }
  // The model form of algebra(), with the same uuid, name and owner, so a row can choose the
  // template without asking the server for it.
  static brenvoldkit::LessonTemplate algebraTemplate() {
    brenvoldkit::LessonTemplate held;
    held.setUuid("t-1");
    held.setName("Algebra");
    held.setOwnerUuid("me");
    return held;
  }

  /// The server answers the row's request once the teacher has left: she leaves while it is
  /// served, as the world stands then is kept, and then the answer goes out (or her requests are
  /// cancelled with her URL session).
  void leaveWhileServing(const Row& row, Answer answer) {
    // Must be called after the log is cleared and before the row sends: the handler counts
    // requests from zero, and left has to be false until this round's departure.
    left = false;
    // Shared because the route handler and the task it posts are copyable callables that both need
    // the promise, and a std::promise can only be moved.
    auto leaving = std::make_shared<std::promise<void>>();
    auto hasLeft = leaving->get_future().share();
    // Lets the first matching request alone trigger the departure. A later one gets the same
    // response at once; without this she would leave twice, and the second set_value on the
    // promise would throw.
    auto once = std::make_shared<std::atomic_bool>(false);
    // A failure is an HTTP 500 with an error envelope. The cancelled case prepares the success
    // body as well, since there the cancelled session makes the difference and not the content.
    const auto response = answer == Answer::failure
                              ? FakeResponse::json(R"({"status":"ERROR","message":"down","results":[]})", 500)
                              : FakeResponse::json(envelope(row.success));
    // This handler must not run on the main run loop: it blocks until a task on that loop has
    // finished, and the test's settle() after sending is what drives the loop. The count is copied
    // out of the row, so the handler keeps no reference to it.
    server.route(row.method, api(row.path), [=, this, expected = row.sent.size()](const RecordedRequest&) {
      if (once->exchange(true)) return FakeResponse(response);
      // What the screen sent beside it arrives first: she leaves after all of it was received.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // For the app picker expected is 2, so she stays until both the token and the app list
      // requests are in. If one never comes, the wait ends after ten seconds and the comparison of
      // sent requests reports the gap.
      while (server.requestCount() < expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      // The departure touches screens, console and session, so it is posted to the main loop
      // instead of being done on the thread that serves the request.
      platform::RunLoop::main().post([=, this] {
        port->lifetime->end();
        if (answer == Answer::cancelled) session->invalidateAndCancel();
        console->userLeft();
        left = true;
        // Taken after the lifetime ended and the console was told, so whatever leaving itself
        // changes is part of the baseline and a later difference comes from the answer or a timer.
        atLeaving = world();
        // Comes last because it releases the handler, and with it the answer, once the snapshot
        // exists.
        leaving->set_value();
      });
      // Bounded so that a main loop that doesn't reach the task can't block the server for good.
      // In that case left stays false and the test stops at its assertion.
      hasLeft.wait_for(std::chrono::seconds(10));
      return FakeResponse(response);
    });
  }

  /// What the screens and the console show and hold.
  std::string world() {
    // Outstanding layout is finished first, so that both snapshots of a round describe a laid-out
    // window and don't differ by layout alone.
    window->layoutIfNeeded();
    std::ostringstream out;
    out << "topmost " << describe(window->topmostViewController());
    out << "; sliding " << describe(sliding->topViewController());
    // Sections appear just for the screens a row has opened. The pointers are not reset between
    // the two snapshots of a round, so both have the same sections and can be compared as plain
    // strings. A selection prints its name, "?" when it has no name, and "-" stands for no
    // selection.
    if (teacher) {
      const auto& selected = teacher->selectedLessonTemplate();
      out << "; teacher: selected " << (selected ? selected->name().value_or("?") : "-") << ", join "
          << teacher->joinClassRoomButton->isEnabled() << ", indicator "
          << teacher->manageLessonsActivityIndicator->isAnimating();
    }
    if (classroom) {
      // Expects a lesson to be present whenever the classroom is open; its status is printed as
      // the enumerator's number.
      const auto active = classroom->activeLesson();
      out << "; classroom: " << static_cast<int>(active->lesson->status()) << " '"
          << classroom->lessonActionButton->currentTitle().value_or("") << "', students " << active->students.size()
          << ", busy " << classroom->manageLessonActivityIndicator()->isAnimating() << ", leaving "
          << classroom->leaveClassroomActivityIndicator()->isAnimating();
    }
    if (picker) {
      out << "; picker: rows " << picker->dataSource->allApps().size() << ", loading "
          << picker->dataSource->isLoading();
    }
    if (menu) out << "; menu: busy " << menu->editActivityIndicator->isAnimating();
    // The caches are given as sizes and presence flags: a web link stored after she left, for
    // example, would raise the links count from 0 to 1.
    out << "; console: templates " << console->allLessonTemplates().size() << ", schedule "
        << console->storedLessonScheduleSettings().has_value() << ", system apps "
        << console->iosSystemAppCache().has_value() << ", links " << console->createdWebLinks().size()
        << ", added to the catalogue " << port->added.size();
    return out.str();
  }
  // Unwraps from the outside in: a sliding container first, then a navigation controller, so a
  // teacher screen inside both is still "teacher". The order matters, as the sliding container's
  // top may itself be a navigation controller. A null screen or an empty container passes through
  // the casts as null and ends as "none".
  static std::string describe(std::shared_ptr<platform::ui::ViewController> screen) {
    if (auto container = std::dynamic_pointer_cast<platform::ui::SlidingViewController>(screen)) {
      screen = container->topViewController();
    }
    if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(screen)) {
      screen = navigation->topViewController();
    }
    // The title is part of the text, so one alert replacing another also counts as a change.
    if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(screen)) {
      return "alert '" + alert->title().value_or("") + "'";
    }
    if (std::dynamic_pointer_cast<TeacherViewController>(screen)) return "teacher";
    if (std::dynamic_pointer_cast<ActiveLessonViewController>(screen)) return "classroom";
    if (std::dynamic_pointer_cast<LessonTemplateViewController>(screen)) return "editor";
    if (std::dynamic_pointer_cast<LessonTemplateAppsViewController>(screen)) return "picker";
    if (std::dynamic_pointer_cast<CreateWeblinkTableViewController>(screen)) return "web link form";
    if (std::dynamic_pointer_cast<LessonTemplateCellMorePopoverController>(screen)) return "menu";
    if (std::dynamic_pointer_cast<LessonTimeSelectionController>(screen)) return "time picker";
    // "another screen" covers, among others, the plain host controller that openEditor puts
    // beneath the editor.
    return screen ? "another screen" : "none";
  }
  /// "METHOD path" of each request the server received, sorted.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) {
      // Cuts off as many characters as api("") has, which leaves the short path that the rows use.
      out.push_back(request.method + " " + request.path.substr(std::string(api("")).size()));
    }
    // Requests sent side by side can arrive in either order, so the order of arrival is dropped. A
    // row must list its requests sorted too: finishing a lesson posts the action first, yet its
    // GET stands before its POST in the row.
    std::sort(out.begin(), out.end());
    return out;
  }

  // --- the screens ------------------------------------------------------------------------------

  /// The lesson editor over the template t-1, over a screen of its own.
  void openEditor() {
    host = std::make_shared<platform::ui::ViewController>();
    sliding->setTopViewController(host);
    settle();
    brenvoldkit::LessonTemplate edited;
    edited.setUuid("t-1");
    edited.setName("Algebra");
    auto storyboard = platform::ui::Storyboard::storyboardWithName(LessonTemplateViewController::kStoryboard);
    // Kept in a member because openPicker looks for the picker on top of this same navigation
    // controller.
    editorNavigation =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(storyboard->instantiateInitialViewController());
    editor = std::dynamic_pointer_cast<LessonTemplateViewController>(editorNavigation->topViewController());
    // The editor gets its model before it is presented, so its view has the template at hand when
    // it appears.
    editor->setDataController(LessonTemplateDataController::make(console, edited, ViewMode::edit));
    host->present(editorNavigation, false);
    settle();
  }
  /// The editor's picker of one kind, which starts its source's load.
  void openPicker(AppsDataSource::Kind kind) {
    editor->showAppSelection(kind);
    // Runs just the work that is ready, enough for the picker to be on the navigation stack.
    // Waiting for its load is left to the caller, because in the picker rows this method is the
    // send step and the load is the request being held.
    platform::RunLoop::main().runUntilIdle();
    picker = std::dynamic_pointer_cast<LessonTemplateAppsViewController>(editorNavigation->topViewController());
    ASSERT_TRUE(picker);
  }
  /// The web-link form over the web-link picker, filled in.
  void openForm() {
    openEditor();
    openPicker(AppsDataSource::Kind::weblinks);
    // Lets the picker's own load finish before the form opens, so that the row's later POST is the
    // request under test.
    settle();
    picker->addButtonClicked();
    settle();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(window->topmostViewController());
    form = navigation ? std::dynamic_pointer_cast<CreateWeblinkTableViewController>(navigation->topViewController())
                      : nullptr;
    ASSERT_TRUE(form);
    // The fields are filled while opening, which leaves a tap on the done button as the row's
    // whole send step.
    ASSERT_TRUE(form->nameTextField->enterText("Week one"));
    ASSERT_TRUE(form->urlTextField->enterText("https://homework.example/w1"));
  }
  /// The teacher screen with the template t-1 chosen, and its tile's menu open.
  void openMenu() {
    showTeacher();
    // Chosen so that the snapshot reads "selected Algebra" and a late answer that cleared or
    // replaced the choice would show.
    teacher->setSelectedLessonTemplate(algebraTemplate());
    auto list = std::dynamic_pointer_cast<LessonTemplatesViewController>(teacher->lessonTemplatesViewController());
    ASSERT_TRUE(list);
    // The tile is looked up by its place, and the layout pass makes sure cells exist by then. Item
    // {0, 0} is the template t-1, the only one the server lists.
    list->collectionView->layoutIfNeeded();
    auto tile = std::dynamic_pointer_cast<LessonTemplateCollectionViewCell>(list->collectionView->cellForItem({0, 0}));
    ASSERT_TRUE(tile);
    tile->moreButton->tap();
    settle();
    menu = std::dynamic_pointer_cast<LessonTemplateCellMorePopoverController>(list->presentedViewController());
    ASSERT_TRUE(menu);
  }
  void chooseAlertAction(const std::string& title) {
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(window->topmostViewController());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->chooseAction(title));
  }
  /// What the console's completions got.
  std::vector<std::string> told;
  // Set on the main loop at the departure. If it is still false after a row has sent, the held
  // request never reached the server.
  bool left = false;
  std::string atLeaving;
  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<platform::ui::NavigationController> editorNavigation;
  std::shared_ptr<LessonTemplateViewController> editor;
  std::shared_ptr<LessonTemplateAppsViewController> picker;
  std::shared_ptr<CreateWeblinkTableViewController> form;
  std::shared_ptr<LessonTemplateCellMorePopoverController> menu;
};

TEST_F(TeacherLeftTest, AnAnswerAfterTheTeacherLeftShowsWritesAndSendsNothing) {
  const auto lessonResults = [](const char* status) { return "[" + lessonJson(status).dump() + "]"; };
  const auto openActive = [this] { openClassroom(lesson(LessonStatus::active)); };
  const auto openInPreparation = [this] { openClassroom(lesson(LessonStatus::preparation)); };
  const auto none = [] {};
  brenvoldkit::Course course;
  course.uuid = "c-7b";
  course.name = "7b";
  const std::vector<Row> rows{
      {"classroom: the end time",
       openInPreparation,
       [this] { classroom->setLessonEnd(clock->wallNow() + std::chrono::minutes(40)); },
       "PUT",
       "/education/lessons/l-1",
       lessonResults("ACTIVE"),
       {"PUT /education/lessons/l-1"}},
      {"classroom: students switched",
       openActive,
       [this] { classroom->saveStudentStates(); },
       "PUT",
       "/education/lessons/l-1",
       lessonResults("ACTIVE"),
       {"PUT /education/lessons/l-1"}},
      {"classroom: the minute's reread",
       openActive,
       [] { platform::RunLoop::main().advance(platform::Seconds(ActiveLessonViewController::kRefreshSeconds)); },
       "GET",
       "/education/lessons/l-1",
       lessonResults("FINISHED"),
       {"GET /education/lessons/l-1"}},
      {"classroom: finishing now, answered at the stop",
       openActive,
       [this] { classroom->finishLessonNow(); },
       "POST",
       "/education/lessons/l-1/actions",
       R"([{"actionType":"STOP"}])",
       {"POST /education/lessons/l-1/actions"}},
      {"classroom: finishing now, answered at the reread",
       openActive,
       [this] { classroom->finishLessonNow(); },
       "GET",
       "/education/lessons/l-1",
       lessonResults("FINISHED"),
       {"GET /education/lessons/l-1", "POST /education/lessons/l-1/actions"}},
      {"classroom: leaving deletes the lesson in preparation",
       openInPreparation,
       [this] { classroom->leaveClassroom(); },
       "DELETE",
       "/education/lessons/l-1",
       R"(["l-1"])",
       {"DELETE /education/lessons/l-1"}},
      {"classroom: the students' names",
       openActive,
       [this] { classroom->loadStudentNames(); },
       "POST",
       "/usergroup",
       R"([{"uuid":"s-1","name":"Sam"}])",
       {"POST /usergroup"}},
      {"students grid: pulled to reread",
       openActive,
       [this] { classroom->studentsViewController()->reloadActiveLesson(); },
       "GET",
       "/education/lessons/l-1",
       lessonResults("FINISHED"),
       {"GET /education/lessons/l-1"}},
      {"teacher screen: her running lesson",
       [this] { showTeacher(); },
       [this] { teacher->reloadRunningLesson(); },
       "GET",
       "/education/lessons",
       lessonResults("ACTIVE"),
       {"GET /education/lessons"}},
      {"teacher screen: a lesson created",
       [this] { showTeacher(); },
       [this, course] {
         // Both choices are made before the tap, since a lesson is created from a template and a
         // course. They belong to the send step, so the selection is already in the snapshot taken
         // when she leaves.
         teacher->setSelectedLessonTemplate(algebraTemplate());
         teacher->setSelectedCourse(course);
         teacher->joinClassRoomButton->tap();
       },
       "POST",
       "/education/lessons",
       lessonResults("PREPARATION"),
       {"POST /education/lessons"}},
      {"teacher screen: the templates reloaded",
       [this] {
         showTeacher();
         // The choice is made before the reload so that a late list of templates would be seen if
         // it touched the selection.
         teacher->setSelectedLessonTemplate(algebraTemplate());
       },
       [this] { teacher->reloadLessonTemplates({}); },
       "GET",
       "/education/lesson/templates",
       "[" + algebra().dump() + "]",
       {"GET /education/lesson/templates"}},
      {"template menu: the template read for editing",
       [this] { openMenu(); },
       [this] {
         menu->tableView()->tapRow({0, 0});
       },
       "GET",
       "/education/lesson/templates/t-1",
       algebra().dump(),
       {"GET /education/lesson/templates/t-1"}},
      {"template menu: the deletion confirmed",
       [this] {
         openMenu();
         // The tap just brings up the confirmation; the DELETE goes out in the send step, when the
         // alert's action is chosen.
         menu->tableView()->tapRow({0, 1});
         settle();
       },
       [this] { chooseAlertAction(text("edu_profile_deletion_ok")); },
       "DELETE",
       "/education/lesson/templates/t-1",
       R"(["t-1"])",
       {"DELETE /education/lesson/templates/t-1"}},
      {"lesson editor: the template saved",
       [this] { openEditor(); },
       [this] { editor->onDonePressed(); },
       "PUT",
       "/education/lesson/templates/t-1",
       algebra().dump(),
       {"PUT /education/lesson/templates/t-1"}},
      {"app picker: the licences' token",
       [this] { openEditor(); },
       [this] { openPicker(AppsDataSource::Kind::apps); },
       "GET",
       "/vpp/tokens",
       R"([{"uuid":"tok"}])",
       {"GET /apps/baseInfo", "GET /vpp/tokens"}},
      {"web-link picker: the web links",
       [this] { openEditor(); },
       [this] { openPicker(AppsDataSource::Kind::weblinks); },
       "GET",
       "/apps/baseInfo",
       R"([{"uuid":"w-1","type":"WEBCLIP","name":"Weather"}])",
       {"GET /apps/baseInfo"}},
      {"system-app picker: the system apps",
       [this] { openEditor(); },
       [this] { openPicker(AppsDataSource::Kind::systemApps); },
       "GET",
       "/apps/ios/systemApps",
       R"([{"identifier":"CLOCK","bundleId":"b.clock"}])",
       {"GET /apps/ios/systemApps"}},
      {"web-link form: the web link created",
       [this] { openForm(); },
       [this] { form->doneButton->tap(); },
       "POST",
       "/apps",
       R"([{"uuid":"w-9","type":"WEBCLIP","defaultName":"Week one"}])",
       {"POST /apps"}},
      {"console: a lesson created",
       none,
       [this, course] {
         // The completion must still run, once, and with a failure for all three answers: even
         // when the server did create the lesson, nobody is left to enter it.
         console->createLesson(algebraTemplate(), course,
                               [this](auto created) { told.emplace_back(created ? "a lesson" : "a failure"); });
       },
       "POST",
       "/education/lessons",
       lessonResults("PREPARATION"),
       {"POST /education/lessons"},
       {"a failure"}},
      {"console: the lesson read after its action",
       none,
       [this] {
         // Two requests are involved. The action's POST gets its usual answer at once and the GET
         // that follows is the one held, so the completion reports no lesson although the action
         // went through.
         console->performLessonAction(brenvoldkit::LessonAction(brenvoldkit::LessonActionType::start),
                                      *lesson(LessonStatus::preparation),
                                      [this](auto read) { told.emplace_back(read ? "a lesson" : "no lesson"); });
       },
       "GET",
       "/education/lessons/l-1",
       lessonResults("ACTIVE"),
       {"GET /education/lessons/l-1", "POST /education/lessons/l-1/actions"},
       {"no lesson"}},
  };
  // Twenty rows by three answers make 60 rounds, each starting from nextTeacher() so that none
  // depends on the one before.
  for (const auto& row : rows) {
    for (const auto answer : {Answer::failure, Answer::success, Answer::cancelled}) {
      // The assertions below are shared by all rounds; the trace names the row and answer that
      // failed.
      SCOPED_TRACE(std::string(row.what) + ", " + name(answer));
      nextTeacher();
      row.open();
      settle();
      // Forgets what opening the screens asked for, so the sent requests and the handler's count
      // begin with the send step. The held route goes in afterwards, because opening may use the
      // same path and would trigger the departure too early.
      server.clearRequests();
      leaveWhileServing(row, answer);
      row.send();
      settle();
      // Stops the test here because atLeaving would still hold the snapshot of an earlier round,
      // or be empty, and the comparisons below would mean nothing.
      ASSERT_TRUE(left) << "the request was not sent";
      // Her timers would have run by now.
      platform::RunLoop::main().advance(platform::Seconds(ActiveLessonViewController::kRefreshSeconds + 1));
      // Gives anything a timer might have sent the chance to reach the server before the checks.
      settle();
      EXPECT_EQ(alertShown(), "");
      EXPECT_EQ(world(), atLeaving);
      EXPECT_EQ(sent(), row.sent);
      // Compares the whole list, so a completion that ran twice fails just like one that didn't
      // run. For the screen rows it has to be empty.
      EXPECT_EQ(told, row.told);
    }
  }
}

}  // namespace
}  // namespace brenvold::educationtest
