// SPDX-License-Identifier: Apache-2.0
// A teacher runs a lesson through the program against the demo server.
#include <gtest/gtest.h>

#include "app/shell/tests/TeacherJourneyFixture.h"
#include "tools/demo-server/tests/DemoServerFixture.h"

namespace brenvold::testing {
namespace {

using Json = demo::Json;

constexpr const char* kSimon = "0b000000-0000-4000-8000-000000000006";

// The tablet unenrolled, the device's time zone the timetable's (UTC).
class ClassroomProgramTest : public TeacherJourneyFixture {
 protected:
  /// The program on a tablet, its clock at 9:00 today (UTC).
  void startAtNine() {
    start({"--device", "tablet"});
    auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::RunLoop::main().clock());
    ASSERT_TRUE(clock);
    using namespace std::chrono;
    const auto day = floor<days>(system_clock::now());
    clock->setWallTime(day + hours(9));
  }

  /// Signs `user` in; the menu's education section is the teacher's first screen.
  void signIn(const std::string& user) {
    ASSERT_EQ(send("tap Agree\n"
                   "tap Next\n"
                   "tap Login with School account\n"
                   "tap Sign in as " +
                   user + "\n"),
              0)
        << out.str();
  }

  /// From the teacher screen: Maths 7a with "Maths practice" into the classroom, and the lesson
  /// started until 10:40.
  void startMathsLesson() {
    ASSERT_EQ(send("select 2\n"
                   "tap Maths practice\n"
                   "tap Enter classroom\n"
                   "tap Start lesson\n"
                   "type endTime 10:40\\n\n"
                   "tap Accept\n"
                   "wait 1\n"),
              0)
        << out.str();
    EXPECT_TRUE(printed(screenAfter("wait 1"), "Button #lessonAction \"100 minutes left\"")) << out.str();
  }

  /// The server's lesson named after the template and the course.
  Json mathsLesson() {
    Json found;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& lesson : data["lessons"]) {
        if (lesson.value("name", "") == "Maths practice \u2013 Maths 7a") found = lesson;
      }
    });
    return found;
  }

  std::size_t reads(const std::string& lessonUuid) const { return log.count("GET " + kLessonsPath + "/" + lessonUuid); }
  std::size_t deletes(const std::string& lessonUuid) const {
    return log.count("DELETE " + kLessonsPath + "/" + lessonUuid);
  }

  /// The text of the cell of the grid or list that shows `name`, up to the next cell.
  static std::string cellOf(const std::string& screen, const std::string& name) {
    const auto label = screen.find("\"" + name + "\"");
    if (label == std::string::npos) return "(no " + name + ")";
    const auto cell = screen.rfind("  Cell ", label);
    auto end = screen.find("\n  Cell ", label);
    for (auto line = screen.find('\n', label); line != std::string::npos && line + 1 < screen.size();
         line = screen.find('\n', line + 1)) {
      if (screen[line + 1] != ' ') {
        end = std::min(end, line);
        break;
      }
    }
    return screen.substr(cell, end == std::string::npos ? std::string::npos : end - cell);
  }
};

TEST_F(ClassroomProgramTest, AnEndThatIsNoTimeOrNoneAfterTheStartIsRefusedAloudAndStartsNoLesson) {
  startAtNine();
  signIn("tara.teacher");
  ASSERT_EQ(send("tap Exit\n"
                 "select 2\n"
                 "tap Maths practice\n"
                 "tap Enter classroom\n"
                 "tap Start lesson\n"),
            0)
      << out.str();
  const std::string refused = "Alert \"Invalid end time\" message=\"Type the end as H:MM, later than 9:00\"";
  // Typed with Return, typed and accepted as it stands, or a time before the start.
  const struct {
    const char* typed;
    const char* accept;
  } ends[] = {{"type endTime 25:99\\n", ""}, {"type endTime 25:99", "tap Accept"}, {"type endTime 8:00\\n", ""}};
  int occurrence = 0;
  for (const auto& end : ends) {
    SCOPED_TRACE(end.typed);
    send(std::string(end.typed) + "\n" + end.accept + "\n");
    const auto screen = *end.accept ? screenAfter(end.accept, ++occurrence) : screenAfter(end.typed);
    EXPECT_TRUE(printed(screen, refused)) << screen;
    ASSERT_EQ(send("alert OK\n"), 0) << out.str();
    EXPECT_EQ(mathsLesson().value("status", ""), "PREPARATION");
  }
  ASSERT_EQ(send("type endTime 10:40\\n\n"
                 "tap Accept\n"
                 "wait 1\n"),
            0)
      << out.str();
  EXPECT_EQ(mathsLesson().value("status", ""), "ACTIVE");
  EXPECT_TRUE(printed(screenAfter("wait 1"), "Button #lessonAction \"100 minutes left\"")) << screenAfter("wait 1");
}

TEST_F(ClassroomProgramTest, ATeacherRunsALessonFromTheProfileToItsEnd) {
  startAtNine();
  signIn("tara.teacher");
  // A lesson of hers waits in preparation: the classroom opens on it; leaving deletes it.
  const std::string classroom = screenAfter("tap Sign in as tara.teacher");
  EXPECT_TRUE(printed(classroom, "Button #lessonAction \"Start lesson\"")) << classroom;
  // Each student by initials, given name and surname.
  EXPECT_TRUE(printed(classroom, "Cell 1.1 inactive\n    Label \"SS\"\n    Label \"Sam\"\n    Label \"Student\"\n"))
      << classroom;
  EXPECT_FALSE(printed(classroom, "\"Unknown\"")) << classroom;
  ASSERT_EQ(send("tap Exit\n"), 0) << out.str();
  EXPECT_EQ(deletes(kTarasFractionsLesson), 1u);
  EXPECT_TRUE(printed(screenAfter("tap Exit"), "\"Prepare lesson\"")) << screenAfter("tap Exit");

  // The time picker: drag, step, typed end; an end outside the school day is refused.
  server->inspect(demo::testing::keepSchoolDayOnly);
  ASSERT_EQ(send("select 2\n"
                 "tap Maths practice\n"
                 "tap Enter classroom\n"
                 "tap Start lesson\n"
                 "drag selection 120\n"
                 "tap + 15 min\n"
                 "type endTime 18:00\\n\n"
                 "tap Accept\n"),
            0)
      << out.str();
  EXPECT_TRUE(printed(screenAfter("tap Enter classroom"), "Button #lessonAction \"Start lesson\""));
  const auto picker = screenAfter("tap Start lesson");
  EXPECT_TRUE(printed(picker, "Label \"From 9:00 to\"\nTextField #endTime \"9:35\"")) << picker;
  EXPECT_TRUE(printed(screenAfter("drag selection 120"), "TextField #endTime \"11:30\""));
  EXPECT_TRUE(printed(screenAfter("tap + 15 min"), "TextField #endTime \"11:45\""));
  EXPECT_TRUE(printed(screenAfter("type endTime 18:00\\n"), "TextField #endTime \"18:00\""));
  EXPECT_TRUE(printed(screenAfter("tap Accept"), "Alert \"Lesson is outside of the timetable\""))
      << screenAfter("tap Accept");
  ASSERT_EQ(send("alert OK\n"), 0);
  EXPECT_TRUE(printed(screenAfter("alert OK"), "Button #lessonAction \"Start lesson\"")) << screenAfter("alert OK");
  EXPECT_EQ(mathsLesson().value("status", ""), "PREPARATION");

  ASSERT_EQ(send("tap Start lesson\n"
                 "type endTime 10:40\\n\n"
                 "tap Accept\n"
                 "wait 1\n"),
            0)
      << out.str();
  const std::string uuid = mathsLesson().value("uuid", "");
  EXPECT_EQ(mathsLesson().value("status", ""), "ACTIVE");
  const auto started = screenAfter("wait 1");
  EXPECT_TRUE(printed(started, "NavigationBar [\"Exit\" disabled]")) << started;
  EXPECT_TRUE(printed(started, "Button #lessonAction \"100 minutes left\"")) << started;
  EXPECT_TRUE(printed(cellOf(started, "Simon"), "ic_info_i")) << started;  // still to report in
  // While the lesson runs the classroom is not left: Exit says why it takes no tap.
  EXPECT_EQ(send("tap Exit\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Exit", 2), "! Exit is disabled: the screen does not offer it now")) << out.str();
  const auto readsStarted = reads(uuid);

  // Every minute the grid is read again and shows what changed.
  ASSERT_EQ(send("wait 60\nwait 1\n"), 0);
  const auto second = screenAfter("wait 1", 2);
  EXPECT_TRUE(printed(second, "\"99 minutes left\"")) << second;
  EXPECT_TRUE(printed(cellOf(second, "Simon"), "warning")) << second;
  EXPECT_TRUE(printed(cellOf(second, "Sam"), "no problem")) << second;
  ASSERT_EQ(send("wait 60\nwait 1\n"), 0);
  const auto third = screenAfter("wait 1", 3);
  EXPECT_TRUE(printed(cellOf(third, "Sam"), "error")) << third;  // offline
  EXPECT_EQ(reads(uuid), readsStarted + 2);

  // A student's problems: the apps the device lacks and those without a licence.
  ASSERT_EQ(send("select 2\n"
                 "select 1.1\n"
                 "back\n"
                 "select 1.2\n"
                 "back\n"
                 "tap Done\n"
                 "tap Legend\n"
                 "tap Done\n"),
            0)
      << out.str();
  const auto problems = screenAfter("select 2", 2);
  EXPECT_TRUE(printed(problems,
                      "NavigationBar \"Simon Student\" [\"Done\"]\nTableView\n  Header \"Problems of device #1\"\n"
                      "  Cell 1.1 \"The device is missing apps\" > warning\n    ImageView \"ic_exclamation\"\n"
                      "  Cell 1.2 \"The device has missing VPP licenses\" > warning\n"))
      << problems;
  EXPECT_TRUE(printed(screenAfter("select 1.1"),
                      "\"Missing apps\"\nTableView\n  Cell 1.1\n    ImageView 16x16\n    Label \"Math Puzzles\""))
      << screenAfter("select 1.1");
  EXPECT_TRUE(printed(screenAfter("select 1.2"), "Label \"Math Puzzles\"")) << screenAfter("select 1.2");
  EXPECT_TRUE(printed(screenAfter("tap Legend"), "NavigationBar \"Status legend\"")) << screenAfter("tap Legend");

  // Simon switched inactive, then active again: the server keeps each state.
  ASSERT_EQ(send("tap Edit\nselect 2\ntap Save\nwait 1\n"), 0) << out.str();
  EXPECT_EQ(mathsLesson()["students"].value(kSimon, ""), "INACTIVE");
  EXPECT_TRUE(printed(cellOf(screenAfter("wait 1", 4), "Simon"), "inactive")) << screenAfter("wait 1", 4);
  ASSERT_EQ(send("tap Edit\nselect 2\ntap Save\nwait 1\n"), 0) << out.str();
  EXPECT_EQ(mathsLesson()["students"].value(kSimon, ""), "ACTIVE");
  EXPECT_FALSE(printed(cellOf(screenAfter("wait 1", 5), "Simon"), "inactive")) << screenAfter("wait 1", 5);

  // Extend by a step, then finish now: back to the teacher screen, the lesson kept.
  ASSERT_EQ(send("tap 98 minutes left\n"), 0) << out.str();
  EXPECT_TRUE(printed(screenAfter("tap 98 minutes left"), "Button \"Finish lesson now\""));
  ASSERT_EQ(send("tap + 15 min\ntap Accept\nwait 1\n"), 0) << out.str();
  EXPECT_TRUE(printed(screenAfter("wait 1", 6), "\"113 minutes left\"")) << screenAfter("wait 1", 6);
  ASSERT_EQ(send("tap 113 minutes left\ntap Finish lesson now\nwait 1\n"), 0) << out.str();
  const auto finished = screenAfter("wait 1", 7);
  EXPECT_TRUE(printed(finished, "\"Prepare lesson\"")) << finished;
  EXPECT_FALSE(printed(finished, "Alert")) << finished;
  EXPECT_EQ(mathsLesson().value("status", ""), "FINISHED");
  EXPECT_EQ(deletes(uuid), 0u);
}

TEST_F(ClassroomProgramTest, ALessonFinishedElsewhereIsLeftWithItsAlertAndNeverDeleted) {
  startAtNine();
  signIn("tara.teacher");
  // Held in preparation when the server reports it finished.
  server->inspect([](demo::DemoData& data) { (*data.find("lessons", kTarasFractionsLesson))["status"] = "FINISHED"; });
  ASSERT_EQ(send("wait 60\nwait 1\n"), 0) << out.str();
  const auto left = screenAfter("wait 1");
  EXPECT_TRUE(printed(left, "\"Prepare lesson\"")) << left;
  EXPECT_TRUE(printed(left, "Alert \"Lesson finished\"")) << left;
  EXPECT_EQ(deletes(kTarasFractionsLesson), 0u);
}

TEST_F(ClassroomProgramTest, ContentReachesTheServerOnlyBySavingIt) {
  startAtNine();
  signIn("tara.teacher");
  const auto fractions = [&] {
    Json found;
    server->inspect([&](demo::DemoData& data) { found = *data.find("lessons", kTarasFractionsLesson); });
    return found;
  };
  const std::string put = "PUT " + kLessonsPath + "/" + kTarasFractionsLesson;

  // Edited, then cancelled: the students' save that follows sends the lesson as it was.
  ASSERT_EQ(send("tap Content\n"
                 "type Name Fractions renamed\n"
                 "tap Allow camera\n"
                 "tap Cancel\n"
                 "tap Edit\nselect 2\ntap Save\nwait 1\n"),
            0)
      << out.str();
  EXPECT_EQ(log.count(put), 1u) << "only the students' save";
  EXPECT_EQ(fractions()["students"].value(kSimon, ""), "ACTIVE");
  EXPECT_EQ(fractions()["name"], "Fractions");
  EXPECT_EQ(fractions()["allowCamera"], false);

  // Edited and saved: the content is the classroom's from then on, also for the next save.
  ASSERT_EQ(send("tap Content\n"
                 "type Name Fractions and decimals\n"
                 "tap Allow camera\n"
                 "tap Done\n"
                 "tap Edit\nselect 2\ntap Save\nwait 1\n"),
            0)
      << out.str();
  EXPECT_EQ(log.count(put), 3u);
  EXPECT_EQ(fractions()["students"].value(kSimon, ""), "INACTIVE");
  EXPECT_EQ(fractions()["name"], "Fractions and decimals");
  EXPECT_EQ(fractions()["allowCamera"], true);
}

TEST_F(ClassroomProgramTest, TheRunningLessonIsFoundAgainAndAClassroomLeftThroughTheMenuStopsReading) {
  startAtNine();
  signIn("tara.teacher");
  ASSERT_EQ(send("tap Exit\n"), 0) << out.str();
  startMathsLesson();
  const std::string uuid = mathsLesson().value("uuid", "");

  // Apps through the menu: the classroom reads no more, however long.
  ASSERT_EQ(send("menu\nselect 2\n"), 0) << out.str();
  const auto before = reads(uuid);
  ASSERT_EQ(send("wait 600\n"), 0);
  EXPECT_EQ(reads(uuid), before);
  // Back to the education section: the running lesson, its time gone on.
  ASSERT_EQ(send("menu\nselect 1\nwait 1\n"), 0) << out.str();
  EXPECT_TRUE(printed(screenAfter("wait 1", 2), "Button #lessonAction \"90 minutes left\""))
      << screenAfter("wait 1", 2);
  const auto back = reads(uuid);
  ASSERT_EQ(send("wait 60\n"), 0);
  EXPECT_EQ(reads(uuid), back + 1);

  // After a restart of the program.
  quit();
  startAtNine();
  signIn("tara.teacher");
  EXPECT_TRUE(printed(screenAfter("tap Sign in as tara.teacher", 2), "minutes left\""))
      << screenAfter("tap Sign in as tara.teacher", 2);
}

TEST_F(ClassroomProgramTest, TheDemoTimetableTakesALessonInTheEveningToo) {
  startAtNine();
  ASSERT_EQ(send("time 21:00\n"), 0) << out.str();
  signIn("tara.teacher");
  ASSERT_EQ(send("tap Exit\n"
                 "select 2\n"
                 "tap Maths practice\n"
                 "tap Enter classroom\n"
                 "tap Start lesson\n"
                 "type endTime 22:30\\n\n"
                 "tap Accept\n"
                 "wait 1\n"),
            0)
      << out.str();
  const auto started = screenAfter("wait 1");
  EXPECT_TRUE(printed(started, "Button #lessonAction \"90 minutes left\"")) << started;
  EXPECT_FALSE(printed(started, "Alert")) << started;
  EXPECT_EQ(mathsLesson().value("status", ""), "ACTIVE");
}

TEST_F(ClassroomProgramTest, AnotherTeacherSeesNothingOfTheFirst) {
  startAtNine();
  signIn("tara.teacher");
  ASSERT_EQ(send("tap Exit\n"), 0) << out.str();
  startMathsLesson();
  const std::string uuid = mathsLesson().value("uuid", "");
  ASSERT_EQ(send("menu\nselect 3.1\n"), 0) << out.str();
  const auto atLogout = reads(uuid);
  ASSERT_EQ(send("tap Next\ntap Login with School account\ntap Sign in as rick.reviewer\nwait 60\n"), 0) << out.str();
  const auto rick = screenAfter("wait 60");
  EXPECT_TRUE(printed(rick, "\"Prepare lesson\"")) << rick;
  EXPECT_FALSE(printed(rick, "\"Classroom\"")) << rick;
  EXPECT_FALSE(printed(rick, "Maths 7a")) << rick;
  EXPECT_EQ(reads(uuid), atLogout);
}

}  // namespace
}  // namespace brenvold::testing
