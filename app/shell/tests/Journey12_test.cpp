// SPDX-License-Identifier: Apache-2.0
// A teacher's lesson end to end on her tablet: a new lesson profile, a lesson of a course with it
// until a time of the timetable, a student's problem after a minute, a student switched inactive,
// the lesson extended and finished; the server keeps exactly that lesson's history.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/shell/tests/TeacherJourneyFixture.h"

namespace brenvold::testing {
namespace {

const std::string kMathsCourse = "15000000-0000-4000-8000-000000000001";
const std::string kMathPuzzlesApp = "0e000000-0000-4000-8000-000000000014";
const std::string kSimonStudent = "0b000000-0000-4000-8000-000000000006";

/// "HH:MM" (UTC) of a time in milliseconds since 1970; "-" for none.
std::string timeOfDay(const demo::Json& millis) {
  if (!millis.is_number_integer()) return "-";
  const auto minute = (millis.get<std::int64_t>() / 60000) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minute / 60), static_cast<int>(minute % 60));
  return text;
}

/// A lesson as one line: its status, Simon's state in it and its desired end.
std::string lessonLine(const demo::Json& lesson) {
  if (lesson.is_null()) return "(none)";
  return lesson.value("status", "?") + ", simon " + lesson["students"].value(kSimonStudent, "-") + ", until " +
         timeOfDay(lesson.value("desiredEndTime", demo::Json()));
}

class LessonJourneyTest : public TeacherJourneyFixture {
 protected:
  void SetUp() override {
    TeacherJourneyFixture::SetUp();
    // Every change of a lesson, with the lesson as the server held it when the change arrived.
    setOnRequest([this](const std::string& request) {
      const auto path = request.substr(request.find(' ') + 1);
      if (request.rfind("GET ", 0) == 0 || path.rfind(kLessonsPath, 0) != 0) return;
      const auto uuid = path.substr(std::min(path.size(), kLessonsPath.size() + 1)).substr(0, 36);
      demo::Json lesson;
      server->inspect([&](demo::DemoData& data) {
        if (const demo::Json* found = data.find("lessons", uuid)) lesson = *found;
      });
      std::lock_guard lock(changesMutex_);
      changes_.push_back(request + ": " + lessonLine(lesson));
    });
  }
  void TearDown() override {
    setOnRequest(nullptr);
    TeacherJourneyFixture::TearDown();
  }

  std::vector<std::string> changes() {
    std::lock_guard lock(changesMutex_);
    return changes_;
  }
  std::vector<std::string> serverLessonUuids() {
    std::vector<std::string> uuids;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& lesson : data["lessons"]) uuids.push_back(lesson.value("uuid", ""));
    });
    return uuids;
  }

 private:
  std::mutex changesMutex_;
  std::vector<std::string> changes_;
};

TEST_F(LessonJourneyTest, TaraPreparesAProfileTeachesWithItAndTheServerKeepsThatLesson) {
  startTablet();
  ASSERT_EQ(sendJourney("12-lesson.txt"), 0) << out.str();

  // The profile on the server: exactly the content she chose, the new web link in the catalogue.
  const demo::Json link = serverRecordWhere("apps", "defaultName", "Shapes sheet");
  ASSERT_FALSE(link.is_null());
  EXPECT_EQ(link["type"], "WEBCLIP");
  EXPECT_EQ(link["versions"][0]["link"], "https://homework.example/shapes");
  const demo::Json profile = serverRecordWhere("lessonTemplates", "name", "Geometry");
  ASSERT_FALSE(profile.is_null());
  EXPECT_EQ(profile["ownerUuid"], kTaraUuid);
  EXPECT_NE(profile.value("type", ""), "EXAM");
  EXPECT_EQ(profile["appUuids"], demo::Json::array({kMathPuzzlesApp}));
  EXPECT_EQ(profile["iosSystemApps"], demo::Json::array({"CALCULATOR"}));
  EXPECT_EQ(profile["webLinkUuids"], demo::Json::array({link["uuid"]}));
  EXPECT_EQ(profile["allowCamera"], true);
  EXPECT_EQ(profile["allowSafari"], true);
  for (const char* untouched : {"allowAppStore", "allowItunes", "allowMessages", "allowKeyboardHelp", "allowAirDrop"}) {
    EXPECT_NE(profile.value(untouched, demo::Json()), true) << untouched;
  }

  // The lessons on the server: the one in preparation she left is gone, the finished one of
  // another day untouched, and one new lesson, finished, with the profile's content.
  const demo::Json lesson = serverRecordWhere("lessons", "name", "Geometry \u2013 Maths 7a");
  ASSERT_FALSE(lesson.is_null());
  const std::string uuid = lesson["uuid"];
  EXPECT_EQ(serverLessonUuids(), (std::vector<std::string>{"17000000-0000-4000-8000-000000000002", uuid}));
  EXPECT_EQ(lesson["templateUuid"], profile["uuid"]);
  EXPECT_EQ(lesson["courseUuid"], kMathsCourse);
  EXPECT_EQ(lesson["ownerUuid"], kTaraUuid);
  EXPECT_EQ(lessonLine(lesson), "FINISHED, simon INACTIVE, until 10:55");
  EXPECT_TRUE(lesson["startTime"].is_number_integer() && lesson["stopTime"].is_number_integer()) << lesson.dump();
  for (const char* content : {"appUuids", "iosSystemApps", "webLinkUuids", "allowCamera", "allowSafari"}) {
    EXPECT_EQ(lesson[content], profile[content]) << content;
  }

  // Its history, change by change, with the lesson as each change found it: created, its end set
  // to 10:40 and started, Simon switched inactive, extended to 10:55, finished. Never deleted.
  const std::string item = "/brenvold/api/v1/education/lessons/" + uuid;
  EXPECT_EQ(changes(),
            (std::vector<std::string>{
                "DELETE " + kLessonsPath + "/" + kTarasFractionsLesson + ": PREPARATION, simon INACTIVE, until -",
                "POST " + kLessonsPath + ": (none)",
                "PUT " + item + ": PREPARATION, simon INACTIVE, until -",
                "POST " + item + "/actions: PREPARATION, simon INACTIVE, until 10:40",
                "PUT " + item + ": ACTIVE, simon ACTIVE, until 10:40",
                "PUT " + item + ": ACTIVE, simon INACTIVE, until 10:40",
                "POST " + item + "/actions: ACTIVE, simon INACTIVE, until 10:55",
            }));
  // Once finished, it is read no more.
  const auto reads = log.count("GET " + item);
  ASSERT_EQ(send("wait 120\n"), 0);
  EXPECT_EQ(log.count("GET " + item), reads);
}

}  // namespace
}  // namespace brenvold::testing
