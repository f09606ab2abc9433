// SPDX-License-Identifier: Apache-2.0
// The classroom and its lesson's life: buttons by status, the end time and the start, the
// minute's refresh, finishing and leaving, and the students switched active or inactive.
#include "app/education/ActiveLessonViewController.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "EducationScreenTestSupport.h"
#include "app/education/LessonStudentCell.h"
#include "app/education/TeacherViewController.h"
#include "platform/ui/NavigationController.h"

namespace brenvold::educationtest {
namespace {

using brenvoldkit::Lesson;
using brenvoldkit::LessonStatus;
using brenvoldkit::StudentStatus;
using platform::testing::FakeResponse;
using platform::testing::RecordedRequest;
using Json = nlohmann::json;

// The cast cuts toward zero: 1500 microseconds past a full second count as 1 millisecond. Lesson
// end times are compared in this unit.
std::int64_t millis(platform::Clock::Wall time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The routes below act as a small server that remembers one lesson in `served`. An update replaces
// it, an action changes its status and a read returns it, so a test can follow a whole sequence of
// requests. The handlers don't run on the test's thread, which is why `served` is used under the
// mutex.
class ClassroomTest : public EducationScreenTest {
 protected:
  void SetUp() override {
    EducationScreenTest::SetUp();
    setTime(9, 0);
    served = lessonJson("PREPARATION");
    // By default the lesson list is empty, so the teacher screen finds nothing to reopen and a
    // test decides itself when the classroom opens.
    server.route("GET", api("/education/lessons"), FakeResponse::json(envelope("[]")));
    server.route("GET", api("/education/lesson/templates"), FakeResponse::json(envelope("[]")));
    server.route("GET", api("/education/lessons/l-1"), [this](const RecordedRequest&) {
      std::lock_guard lock(mutex);
      return readAnswer ? *readAnswer : FakeResponse::json(envelope("[" + served.dump() + "]"));
    });
    server.route("PUT", api("/education/lessons/l-1"), [this](const RecordedRequest& request) {
      std::lock_guard lock(mutex);
      // A preset answer returns before `served` is touched. After a failed update, a reread
      // therefore still gives the lesson as it was.
      if (updateAnswer) return *updateAnswer;
      served = Json::parse(request.body);
      return FakeResponse::json(envelope("[" + served.dump() + "]"));
    });
    server.route("POST", api("/education/lessons/l-1/actions"), [this](const RecordedRequest& request) {
      std::lock_guard lock(mutex);
      const std::string action = Json::parse(request.body)["actionType"];
      // Anything but START ends the lesson. The answer names only the action and not the lesson,
      // so the new status reaches the classroom only through another read.
      served["status"] = action == "START" ? "ACTIVE" : "FINISHED";
      return FakeResponse::json(envelope(R"([{"actionType":")" + action + R"("}])"));
    });
    server.route("DELETE", api("/education/lessons/l-1"), [this](const RecordedRequest&) {
      std::lock_guard lock(mutex);
      return deleteAnswer ? *deleteAnswer : FakeResponse::json(envelope(R"(["l-1"])"));
    });
    // The names come in another order than the classroom asks for them, and s-2 comes without one.
    // The classroom has to match the entries by uuid and cope with the missing name.
    server.route("POST", api("/usergroup"),
                 FakeResponse::json(envelope(
                     R"([{"uuid":"s-3","name":"Simon Student"},{"uuid":"s-1","name":"Sam Student"},{"uuid":"s-2"}])")));
  }

  // Changes the lesson on the server only. The classroom keeps its own copy until it reads again,
  // which is how tests play a change made elsewhere.
  void serve(Json answer) {
    std::lock_guard lock(mutex);
    served = std::move(answer);
  }

  bool classroomOnTop() const { return sliding->topViewController() == classroomNavigation; }
  std::string actionTitle() const { return classroom->lessonActionButton->currentTitle().value_or(""); }
  /// The tiles' screen-text lines.
  std::vector<std::string> tiles() {
    std::vector<std::string> out;
    auto grid = classroom->studentsViewController()->collectionView;
    for (int i = 0; i < grid->numberOfItems(0); ++i) {
      auto cell = std::dynamic_pointer_cast<LessonStudentCell>(grid->cellForItem({0, i}));
      // A "?" marks an item for which the grid gives no student cell, so the list keeps one entry
      // for each item and the comparison fails visibly.
      out.push_back(cell ? cell->givenNameLabel->text().value_or("") + " " + cell->screenText() : "?");
    }
    return out;
  }

  std::mutex mutex;
  Json served;
  std::optional<FakeResponse> readAnswer;
  std::optional<FakeResponse> updateAnswer;
  std::optional<FakeResponse> deleteAnswer;
};

TEST(MinutesLeftTest, CountsWholeMinutesBetweenTimesCutToTheMinute) {
  const auto calendar = platform::Calendar(platform::TimeZone::gmt());
  // Counts from midnight GMT of a fixed day, in whole hours added up, so an hour of 24 runs into
  // the next day: at(24, 30, 0) is half past midnight.
  const auto at = [](int h, int m, int s) {
    return platform::Clock::Wall(std::chrono::hours(24 * 20000 + h) + std::chrono::minutes(m) +
                                 std::chrono::seconds(s));
  };
  struct Case {
    const char* name;
    platform::Clock::Wall end;
    platform::Clock::Wall now;
    std::int64_t minutes;
  };
  // Both times are cut to the minute before they are subtracted. From 10:00:59 to 10:45:30 only 44
  // minutes and 31 seconds pass, yet 10:45 minus 10:00 gives 45. A past end gives a negative
  // count: 9:58 minus 10:00 is -2.
  for (const auto& c : std::vector<Case>{{"seconds of both are dropped", at(10, 45, 30), at(10, 0, 59), 45},
                                         {"the same minute", at(10, 0, 59), at(10, 0, 0), 0},
                                         {"a past end", at(9, 58, 0), at(10, 0, 30), -2},
                                         {"over midnight", at(24, 30, 0), at(23, 50, 0), 40}}) {
    EXPECT_EQ(distanceFromNowInMinutes(c.end, c.now, calendar), c.minutes) << c.name;
  }
}

TEST_F(ClassroomTest, ButtonsFollowTheLessonStatusAndAnUnknownOneChangesNothing) {
  openClassroom(lesson(LessonStatus::preparation));
  EXPECT_EQ(classroom->title(), "Classroom");
  struct Case {
    LessonStatus status;
    const char* title;
    bool exit, content, action;
  };
  // The order of the cases matters. An unknown status leaves the buttons as they are, so its
  // expected values are those of the finished case just before it. Moved behind another case, it
  // would need that case's values.
  for (const auto& c : std::vector<Case>{{LessonStatus::preparation, "Start lesson", true, true, true},
                                         {LessonStatus::active, "0 minutes left", false, true, true},
                                         {LessonStatus::finished, "Lesson finished", true, false, false},
                                         {LessonStatus::unknown, "Lesson finished", true, false, false}}) {
    // The status is set straight on the model, which doesn't redraw the buttons, so
    // updateButtons() is called by hand.
    classroom->activeLesson()->lesson->setStatus(c.status);
    classroom->updateButtons();
    EXPECT_EQ(actionTitle(), c.title) << c.title;
    EXPECT_EQ(classroom->leaveClassroomButton->isEnabled(), c.exit) << c.title;
    EXPECT_EQ(classroom->contentButton->isEnabled(), c.content) << c.title;
    EXPECT_EQ(classroom->lessonActionButton->isEnabled(), c.action) << c.title;
  }
  // A running lesson shows the minutes to its end; an exam shows its banner.
  classroom->activeLesson()->lesson->setStatus(LessonStatus::active);
  // The end is fixed at 9:45:30 before the clock moves on to 9:00:59. Cut to the minute, that
  // leaves 45 minutes; the bare difference would be below 45.
  classroom->activeLesson()->lesson->setDesiredEndTime(millis(clock->wallNow()) + 45 * 60000 + 30000);
  setTime(9, 0, 59);
  classroom->updateButtons();
  EXPECT_EQ(actionTitle(), "45 minutes left");
  EXPECT_TRUE(classroom->examBannerView->isHidden());
  // Besides being hidden, the banner has its height set to 0 so that it takes up no room. For an
  // exam both change together.
  EXPECT_EQ(classroom->examBannerHeightConstraint->constant(), 0);
  classroom->activeLesson()->lesson->setType(brenvoldkit::LessonType::exam);
  classroom->updateExamBanner();
  EXPECT_FALSE(classroom->examBannerView->isHidden());
  EXPECT_EQ(classroom->examBannerHeightConstraint->constant(), 50);
}

TEST_F(ClassroomTest, AnEndAcceptedInPreparationIsSentThenTheLessonStartsAndIsReadAgain) {
  openClassroom(lesson(LessonStatus::preparation));
  server.clearRequests();
  // The extra 1500 microseconds show what happens below a millisecond: 1 is left in the sent time,
  // not 1.5 and not 2.
  const auto end = clock->wallNow() + std::chrono::minutes(40) + std::chrono::microseconds(1500);
  classroom->setLessonEnd(end);
  // The spinner and the disabled button are checked before settle(), so they have to be set within
  // setLessonEnd() itself, while no answer has come yet.
  EXPECT_TRUE(classroom->manageLessonActivityIndicator()->isAnimating());
  EXPECT_FALSE(classroom->lessonActionButton->isEnabled());
  settle();
  std::vector<std::string> order;
  // The order is part of the contract: the end time is stored before the lesson starts, and the
  // read comes last because the answer to the action doesn't contain the lesson.
  for (const auto& request : server.requests()) order.push_back(request.method + " " + request.path);
  EXPECT_EQ(order, (std::vector<std::string>{"PUT " + api("/education/lessons/l-1"),
                                             "POST " + api("/education/lessons/l-1/actions"),
                                             "GET " + api("/education/lessons/l-1")}));
  EXPECT_EQ(Json::parse(received("PUT", api("/education/lessons/l-1"))[0].body)["desiredEndTime"], millis(end))
      << "milliseconds, cut toward zero";
  // Makes sure the chosen end really has a millisecond part; with a remainder of 0 the comparison
  // above would say nothing about the cutting.
  EXPECT_EQ(millis(end) % 1000, 1);
  EXPECT_EQ(actionTitle(), "40 minutes left");
  EXPECT_FALSE(classroom->leaveClassroomButton->isEnabled());
  EXPECT_FALSE(classroom->manageLessonActivityIndicator()->isAnimating());

  // A new end for the running lesson is only sent.
  server.clearRequests();
  // The lesson is active now, so neither a START nor a reread follows. The single request is the
  // update, and 40 plus 15 minutes gives the new title.
  classroom->setLessonEnd(end + std::chrono::minutes(15));
  settle();
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(actionTitle(), "55 minutes left");
}

TEST_F(ClassroomTest, AnEndOutsideTheTimetableOrAFailedUpdateIsToldAndTheLessonReadAgain) {
  struct Case {
    FakeResponse answer;
    const char* alert;
  };
  // The error code 3222 in the answer selects the text about the timetable. The answer without
  // error codes gets the general text.
  const std::vector<Case> cases{
      {FakeResponse::json(R"({"status":"ERROR","message":"outside","results":[],"errors":{"3222":"outside"}})", 400),
       "Lesson is outside of the timetable / Please pick a time frame inside of the timetable"},
      {FakeResponse::json(R"({"status":"ERROR","message":"down","results":[]})", 500),
       "Failed to update time / Please try again"}};
  openClassroom(lesson(LessonStatus::preparation));
  for (const auto& c : cases) {
    // With this set, the fixture refuses the update and leaves the served lesson in preparation,
    // which is what the reread then brings back.
    updateAnswer = c.answer;
    server.clearRequests();
    classroom->setLessonEnd(clock->wallNow() + std::chrono::hours(9));
    settle();
    EXPECT_EQ(alertShown(), c.alert);
    // The alert is closed before the next case, so that alertShown() reads the new alert and not
    // this one.
    dismissAlert();
    EXPECT_EQ(received("GET", api("/education/lessons/l-1")).size(), 1u) << c.alert;
    // A refused end time must not start the lesson.
    EXPECT_TRUE(received("POST", api("/education/lessons/l-1/actions")).empty());
    EXPECT_EQ(actionTitle(), "Start lesson") << "the reread restores the buttons";
    EXPECT_TRUE(classroomOnTop());
  }
}

TEST_F(ClassroomTest, TheMinutesRefreshRereadsAndALessonTheServerFinishedIsLeftWithItsAlertAndNeverDeleted) {
  openClassroom(lesson(LessonStatus::preparation));
  server.clearRequests();
  // One second short of the minute: no read may have gone out yet. The single second added further
  // down completes the 60.
  clock->advance(platform::Seconds(59));
  platform::RunLoop::main().advance(platform::Seconds(0));
  settle();
  EXPECT_TRUE(received("GET", api("/education/lessons/l-1")).empty());
  ASSERT_TRUE(classroom->timer());
  // Six seconds are a tenth of the refresh interval.
  EXPECT_EQ(classroom->timer()->tolerance(), platform::Seconds(6));

  // Started and finished elsewhere meanwhile: the classroom still holds the lesson in preparation.
  serve(lessonJson("FINISHED"));
  platform::RunLoop::main().advance(platform::Seconds(1));
  settle();
  EXPECT_EQ(received("GET", api("/education/lessons/l-1")).size(), 1u);
  EXPECT_TRUE(received("DELETE", api("/education/lessons/l-1")).empty()) << "a finished lesson is never deleted";
  EXPECT_EQ(sliding->topViewController(), teacherNavigation);
  EXPECT_EQ(alertShown(), "Lesson finished / The lesson has finished and was automatically stopped");
  EXPECT_FALSE(classroom->timer());
}

TEST_F(ClassroomTest, FinishingNowShowsNoAlertButTheNextLessonOfTheSameClassroomDoes) {
  serve(lessonJson("ACTIVE"));
  openClassroom(lesson(LessonStatus::active));
  classroom->finishLessonNow();
  // The timer and the flag are checked before settle(), so both change within finishLessonNow(),
  // ahead of any answer. The flag separates an end chosen by the teacher from one that a reread
  // discovers, and only the latter is told with an alert.
  EXPECT_FALSE(classroom->timer()) << "stopped before the request";
  EXPECT_TRUE(classroom->lessonManuallyFinished());
  settle();
  EXPECT_EQ(Json::parse(received("POST", api("/education/lessons/l-1/actions"))[0].body)["actionType"], "STOP");
  EXPECT_EQ(sliding->topViewController(), teacherNavigation);
  EXPECT_EQ(alertShown(), "");

  // The teacher screen opens the same classroom with the next lesson, which the server ends.
  auto kept = classroom;
  // The STOP above left the served lesson finished, so it is set back to active before the next
  // one opens.
  serve(lessonJson("ACTIVE"));
  openClassroom(lesson(LessonStatus::active));
  ASSERT_EQ(classroom, kept) << "the classroom is kept while the console holds it";
  // The same controller serves the next lesson, so the flag has to be cleared on opening. Left
  // set, it would swallow the alert expected at the end of this test.
  EXPECT_FALSE(classroom->lessonManuallyFinished());
  serve(lessonJson("FINISHED"));
  platform::RunLoop::main().advance(platform::Seconds(60));
  settle();
  EXPECT_EQ(alertShown(), "Lesson finished / The lesson has finished and was automatically stopped");
}

TEST_F(ClassroomTest, LeavingALessonInPreparationDeletesItAndAFailedDeleteStillLeaves) {
  openClassroom(lesson(LessonStatus::preparation));
  classroom->leaveClassroomButton->tap();
  // Refreshing ends as soon as the button is tapped, before the delete is answered, so no read for
  // the lesson starts while it is being deleted.
  EXPECT_FALSE(classroom->timer());
  settle();
  EXPECT_EQ(received("DELETE", api("/education/lessons/l-1")).size(), 1u);
  EXPECT_EQ(sliding->topViewController(), teacherNavigation);

  // Stays in force for the rest of the test. The teacher gets back to her screen even though the
  // server refuses the delete, and the failure is told there by an alert.
  deleteAnswer = FakeResponse::json(R"({"status":"ERROR","message":"no","results":[]})", 500);
  openClassroom(lesson(LessonStatus::preparation));
  classroom->leaveClassroom();
  settle();
  EXPECT_EQ(sliding->topViewController(), teacherNavigation);
  EXPECT_EQ(alertShown(), "Failed to delete lesson profile / Please try again");
  dismissAlert();

  // A finished lesson is left without a request.
  server.clearRequests();
  openClassroom(lesson(LessonStatus::finished));
  classroom->leaveClassroom();
  settle();
  EXPECT_TRUE(received("DELETE", api("/education/lessons/l-1")).empty());
  EXPECT_EQ(sliding->topViewController(), teacherNavigation);
}

TEST_F(ClassroomTest, ALessonWithoutUsableUuidIsNeverReadUpdatedOrDeletedByPath) {
  // A missing and an empty uuid must behave alike. Put into a path, the empty one would address
  // "/education/lessons/" without a lesson.
  for (const std::optional<std::string>& uuid : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(uuid ? "empty uuid" : "no uuid");
    openClassroom(lesson(LessonStatus::preparation, uuid));
    server.clearRequests();
    // The reload has nothing to ask for and stays silent, while the update right after it ends in
    // the usual failure alert.
    classroom->reloadLesson();
    classroom->setLessonEnd(clock->wallNow() + std::chrono::minutes(30));
    settle();
    EXPECT_EQ(alertShown(), "Failed to update time / Please try again");
    dismissAlert();
    EXPECT_FALSE(classroom->manageLessonActivityIndicator()->isAnimating());
    classroom->saveStudentStates();  // nobody selected: the active students would become inactive
    settle();
    EXPECT_EQ(alertShown(), "Failed to change active status for the students / Please try again");
    dismissAlert();
    classroom->leaveClassroom();
    settle();
    // The slash at the end of the searched text matters: requests for the plain lesson list are
    // allowed, those for a single lesson or its actions are not.
    for (const auto& request : server.requests()) {
      EXPECT_EQ(request.path.find("/education/lessons/"), std::string::npos) << request.method << " " << request.path;
    }
    EXPECT_EQ(sliding->topViewController(), teacherNavigation);
  }
}

TEST_F(ClassroomTest, TheTeacherScreenReopensAnActiveLessonBeforeAnyInPreparation) {
  // Each entry is the fixture's usual lesson with its own uuid and status, in the given order,
  // since the order decides which lesson in preparation is taken.
  const auto listed = [](const std::vector<std::pair<std::string, std::string>>& lessons) {
    Json list = Json::array();
    for (const auto& [uuid, status] : lessons) {
      Json lesson = lessonJson(status);
      lesson["uuid"] = uuid;
      list.push_back(lesson);
    }
    return list;
  };
  struct Case {
    const char* what;
    Json lessons;
    std::optional<std::string> reopened;
  };
  // The active lesson stands last on purpose, so taking the first usable entry would pick p-1 and
  // fail.
  const Case cases[] = {
      {"active after two in preparation", listed({{"p-1", "PREPARATION"}, {"p-2", "PREPARATION"}, {"a-1", "ACTIVE"}}),
       "a-1"},
      {"only in preparation: the first", listed({{"p-1", "PREPARATION"}, {"p-2", "PREPARATION"}}), "p-1"},
      {"other states are never chosen", listed({{"f-1", "FINISHED"}, {"u-1", "SCHEDULED"}, {"p-2", "PREPARATION"}}),
       "p-2"},
      {"nothing to reopen", listed({{"f-1", "FINISHED"}, {"u-1", "SCHEDULED"}}), std::nullopt},
      {"no lesson", Json::array(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is routed before the teacher screen is shown, because showing it triggers the
    // lookup.
    server.route("GET", api("/education/lessons"), FakeResponse::json(envelope(c.lessons.dump())));
    showTeacher();
    EXPECT_TRUE(teacher->joinClassRoomButton->isEnabled());
    if (!c.reopened) {
      EXPECT_EQ(sliding->topViewController(), teacherNavigation) << "the teacher screen stays";
      continue;
    }
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(sliding->topViewController());
    ASSERT_NE(navigation, teacherNavigation);
    // A null navigation gets past the comparison above, so it is handled here and ends in a null
    // `opened`, which the next assertion reports.
    auto opened =
        navigation ? std::dynamic_pointer_cast<ActiveLessonViewController>(navigation->topViewController()) : nullptr;
    ASSERT_TRUE(opened && opened->activeLesson());
    EXPECT_EQ(opened->activeLesson()->lesson->uuid(), c.reopened);
  }
}

TEST_F(ClassroomTest, OnlyASignedInTeacherWithUuidLooksUpHerRunningLesson) {
  // Matches paths that begin with the lesson list's path, whatever follows. The templates don't
  // count, as their path has "lesson/" where this one has "lessons". The requests are never
  // cleared, so the count runs on through the whole test.
  const auto lookups = [this] {
    std::size_t count = 0;
    for (const auto& request : server.requests()) {
      if (request.method == "GET" && request.path.rfind(api("/education/lessons"), 0) == 0) ++count;
    }
    return count;
  };
  for (const auto& uuid : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // The uuid is changed before a new teacher screen is built and shown, so each screen meets its
    // own value from the start.
    port->userUuid = uuid;
    teacher = std::make_shared<TeacherViewController>(console);
    sliding->setTopViewController(std::make_shared<platform::ui::NavigationController>(teacher));
    settle();
    EXPECT_EQ(lookups(), 0u) << uuid.value_or("(none)");
  }
  port->userUuid = "me";
  teacher = std::make_shared<TeacherViewController>(console);
  sliding->setTopViewController(std::make_shared<platform::ui::NavigationController>(teacher));
  settle();
  // Neither earlier screen asked, so the total of one belongs to the signed-in teacher.
  EXPECT_EQ(lookups(), 1u);
}

TEST_F(ClassroomTest, TheRefreshStopsWhenTheClassroomLeavesItsContainerAndALateAnswerMovesNoScreen) {
  openClassroom(lesson(LessonStatus::active));
  // The time picker over the classroom leaves it refreshing.
  classroom->lessonActionButton->tap();
  settle();
  // A presented picker lies over the classroom, but the classroom stays in its container. That is
  // why the next minute still brings a read.
  ASSERT_TRUE(classroom->presentedViewController());
  platform::RunLoop::main().advance(platform::Seconds(60));
  settle();
  EXPECT_EQ(received("GET", api("/education/lessons/l-1")).size(), 1u);
  classroom->presentedViewController()->dismiss(false);
  settle();

  // The menu puts another screen on top: no reread follows.
  auto other = std::make_shared<platform::ui::ViewController>();
  // Here the classroom itself leaves the container, which is what stops the timer. The 600 seconds
  // below would otherwise bring ten more reads, yet the total stays at one.
  sliding->setTopViewController(other);
  settle();
  EXPECT_FALSE(classroom->timer());
  platform::RunLoop::main().advance(platform::Seconds(600));
  settle();
  EXPECT_EQ(received("GET", api("/education/lessons/l-1")).size(), 1u);

  // Back on top it refreshes again; a reread is under way when the menu takes over, and the
  // lesson has finished meanwhile: the answer moves no screen and tells nothing.
  sliding->setTopViewController(classroomNavigation);
  settle();
  ASSERT_TRUE(classroom->timer());
  serve(lessonJson("FINISHED"));
  // The answer leaves the server only once the menu has taken over.
  std::promise<void> menuTookOver;
  // The handler is stored as a copyable function, and a plain future can't be copied into it, so
  // it is shared. Setting the promise releases the answer.
  auto answerLater = menuTookOver.get_future().share();
  server.route("GET", api("/education/lessons/l-1"), [this, answerLater](const RecordedRequest&) {
    // The wait comes before the lock. The other way round, the held mutex would block whatever
    // else needs the served lesson until the menu has taken over.
    answerLater.wait();
    std::lock_guard lock(mutex);
    return FakeResponse::json(envelope("[" + served.dump() + "]"));
  });
  // Fires the refresh and leaves its request open. The other screen is set before the answer is
  // released, so the answer is certain to meet a classroom that is no longer on top.
  platform::RunLoop::main().advance(platform::Seconds(60));
  sliding->setTopViewController(other);
  menuTookOver.set_value();
  settle();
  // One read from the picker part and one from here. The second was sent and answered, so the
  // still screen isn't due to a missing request.
  EXPECT_EQ(received("GET", api("/education/lessons/l-1")).size(), 2u);
  EXPECT_EQ(sliding->topViewController(), other);
  EXPECT_EQ(teacherNavigation->presentedViewController(), nullptr);
  EXPECT_EQ(alertShown(), "");
  EXPECT_TRUE(received("DELETE", api("/education/lessons/l-1")).empty());

  // Without a holder the classroom goes; its timer cannot call it.
  std::weak_ptr<ActiveLessonViewController> gone = classroom;
  classroom.reset();
  classroomNavigation.reset();
  EXPECT_TRUE(gone.expired());
}

TEST_F(ClassroomTest, StudentsAreNamedSortedAndSwitchedActiveOrInactiveWithOneUpdate) {
  openClassroom(lesson(LessonStatus::active));
  // The uuids are asked for in the lesson's own order, Sam, Sofia, Simon. The sorting by name
  // comes only after the answer.
  EXPECT_EQ(Json::parse(received("POST", api("/usergroup")).back().body)["values"], (Json{kSam, kSofia, kSimon}));
  platform::RunLoop::main().runUntilIdle();
  const auto& students = classroom->activeLesson()->students;
  ASSERT_EQ(students.size(), 3u);
  EXPECT_EQ(students[0].uuid, kSofia) << "no name sorts first";
  EXPECT_EQ(students[1].name, "Sam Student");
  ASSERT_TRUE(classroom->activeLesson()->studentNamed(kSimon));
  EXPECT_EQ(classroom->activeLesson()->studentNamed(kSimon)->name, "Simon Student");
  // The second number of each tile follows the sorted order. A student without a name is shown as
  // "Unknown", and the only inactive one at the start is Sofia.
  EXPECT_EQ(tiles(), (std::vector<std::string>{"Unknown 1.1 inactive", "Sam 1.2 no problem", "Simon 1.3 no problem"}));

  // Editing selects the active students; saving the same selection sends nothing.
  classroom->editStudentsButton->tap();
  EXPECT_TRUE(classroom->editStudentsButton->isHidden());
  EXPECT_FALSE(classroom->saveActionsButton->isHidden());
  // Items 1 and 2 are Sam and Simon, the active students; item 0 is Sofia, who is inactive. Saving
  // compares the selection with these states and sends an update only for a difference.
  EXPECT_EQ(classroom->studentsViewController()->selectedStudents(),
            (std::set<platform::ui::IndexPath>{{0, 1}, {0, 2}}));
  EXPECT_TRUE(classroom->activateAllStudentsButton->isEnabled());
  classroom->saveActionsButton->tap();
  settle();
  EXPECT_TRUE(received("PUT", api("/education/lessons/l-1")).empty());
  EXPECT_FALSE(classroom->isEditing());

  // Cancel sends nothing either.
  classroom->editStudentsButton->tap();
  // Takes Sam out of the selection before cancelling. The next edit has to start from the stored
  // states again: if this tap survived, tapping Sam there would select him instead of switching
  // him off.
  classroom->studentsViewController()->collectionView->tapItem({0, 1});
  classroom->cancelActionsButton->tap();
  settle();
  EXPECT_TRUE(received("PUT", api("/education/lessons/l-1")).empty());

  // Sam off, Sofia on: one update with both.
  classroom->editStudentsButton->tap();
  auto grid = classroom->studentsViewController()->collectionView;
  grid->tapItem({0, 1});
  grid->tapItem({0, 0});
  classroom->saveActionsButton->tap();
  settle();
  const auto puts = received("PUT", api("/education/lessons/l-1"));
  ASSERT_EQ(puts.size(), 1u);
  // The update carries every student with a state, Simon included although he didn't change.
  EXPECT_EQ(Json::parse(puts[0].body)["students"], (Json{{kSam, "INACTIVE"}, {kSofia, "ACTIVE"}, {kSimon, "ACTIVE"}}));
  platform::RunLoop::main().advance(platform::Seconds(1));
  EXPECT_EQ(tiles(), (std::vector<std::string>{"Unknown 1.1 no problem", "Sam 1.2 inactive", "Simon 1.3 no problem"}));

  // Activate all, then save: everyone active with one update; its failure is told.
  updateAnswer = FakeResponse::json(R"({"status":"ERROR","message":"no","results":[]})", 500);
  classroom->activateAllStudentsButton->setHidden(false);
  classroom->activateAllStudentsButton->tap();
  EXPECT_EQ(grid->indexPathsForSelectedItems().size(), 3u);
  // With all three selected there is nobody left to activate, so the button turns itself off.
  // Tapping it only selects; nothing is sent before the save.
  EXPECT_FALSE(classroom->activateAllStudentsButton->isEnabled());
  classroom->saveActionsButton->tap();
  settle();
  EXPECT_EQ(alertShown(), "Failed to change active status for the students / Please try again");
  // The body shows that Sam, inactive since the last save, was asked to become active, so the
  // alert belongs to a request that really went out.
  EXPECT_EQ(Json::parse(received("PUT", api("/education/lessons/l-1")).back().body)["students"][kSam], "ACTIVE");
}

}  // namespace
}  // namespace brenvold::educationtest
