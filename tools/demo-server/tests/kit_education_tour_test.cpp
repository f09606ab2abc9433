// SPDX-License-Identifier: Apache-2.0
// Course, lesson, lesson-action and lesson-template facades against the demo server.
#include <gtest/gtest.h>

#include "kit/core/Filters.h"
#include "kit/education/EducationApi.h"
#include "kit/education/LessonActionApi.h"
#include "kit/education/LessonApi.h"
#include "kit/education/LessonTemplateApi.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using namespace brenvoldkit;
using LessonPtr = std::shared_ptr<Lesson>;

// Exercises courses, lessons, lesson actions and lesson templates as the teacher would use them.
// The longest test takes one lesson from creation through start, a change of end time and stop to
// deletion, and each step relies on the state left by the one before. Answers are compared with
// the fixture's shipped JSON or with values the server fills in itself, such as the owner.
// Requests that must work go through success(), expected failures are compared as text from
// outcome(), and the one error that needs its details checked is taken from call().
const std::string kSam = "0b000000-0000-4000-8000-000000000004";
// Sam and Simon are both in the maths course but in different condition: the lesson test expects
// no problems for Sam and one missing app on Simon's first device.
const std::string kSimon = "0b000000-0000-4000-8000-000000000006";

// A course without a name becomes an empty string, so the names stay in step with the courses and
// can be compared as a list.
std::vector<std::string> courseNames(const std::vector<Course>& courses) {
  std::vector<std::string> names;
  names.reserve(courses.size());
  for (const auto& course : courses) names.push_back(course.name.value_or(""));
  return names;
}

TEST_F(KitTour, CoursesOfTheTeacher) {
  loginAsTeacher();
  // The role is part of the question: the same person has two courses as a teacher and, below,
  // none as a student.
  const auto teaching = success<std::vector<Course>>(
      [](auto done) { EducationApi::getCourses(kTeacher, CourseMemberType::teacher, done); });
  EXPECT_EQ(courseNames(teaching), (std::vector<std::string>{"Maths 7a", "Biology 8b"}));
  ASSERT_TRUE(teaching[0].details);
  EXPECT_EQ(teaching[0].details->studentUsers.size(),
            expected("courses", kMathsCourse)["details"]["studentUsers"].size());
  EXPECT_TRUE(success<std::vector<Course>>([](auto done) {
                EducationApi::getCourses(kTeacher, CourseMemberType::student, done);
              }).empty());
  // The overload without a person returns the courses of the whole data set.
  EXPECT_EQ(success<std::vector<Course>>([](auto done) { EducationApi::getCourses(done); }).size(),
            data_["courses"].size());
}

TEST_F(KitTour, LessonRunsFromCreationToDeletion) {
  loginAsTeacher();
  // This must run before the new lesson is created: a lesson in preparation owned by the teacher
  // would match both conditions and raise the count to two.
  const auto open = success<std::vector<LessonPtr>>([](auto done) {
    LessonApi::getLessons(Filters::and_({Filters::whereField("ownerUuid")->isEqual(kTeacher),
                                         Filters::whereField("status")->isNotEqual("FINISHED")}),
                          done);
  });
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->uuid(), kLesson);
  EXPECT_EQ(open[0]->name(), expected("lessons", kLesson)["name"].get<std::string>());

  // Just name, course and apps are set. Owner, status and students come back from the server,
  // taken from the session and the course.
  auto lesson = std::make_shared<Lesson>();
  lesson->setName("Fractions, part 2");
  lesson->setCourseUuid(kMathsCourse);
  lesson->setAppUuids({"0e000000-0000-4000-8000-000000000001"});
  const LessonPtr created = success<LessonPtr>([&](auto done) { LessonApi::create(lesson, done); });
  ASSERT_TRUE(created && created->uuid());
  EXPECT_EQ(created->ownerUuid(), kTeacher);
  EXPECT_EQ(created->status(), LessonStatus::preparation);
  // All three students start out inactive; after the start action the same three are expected as
  // active.
  EXPECT_EQ(created->students().size(), 3u);
  EXPECT_EQ(created->inactiveStudents().size(), 3u);
  EXPECT_TRUE(created->studentInformation().at(kSam).studentProblems.empty());
  // at() throws if the student or the device is missing, so a wrong roster fails the test instead
  // of adding an empty entry.
  EXPECT_EQ(created->studentInformation().at(kSimon).studentDevices.at(0).missingApps.size(), 1u);

  // A lesson changes status through an action, and the answer reports the status before and after.
  const auto started = success<LessonAction>(
      [&](auto done) { LessonActionApi::create(LessonAction(LessonActionType::start), *created->uuid(), done); });
  EXPECT_EQ(started.oldLessonStatus, LessonStatus::preparation);
  EXPECT_EQ(started.newLessonStatus, LessonStatus::active);
  // The start action returns no lesson, and the created object still shows the state before the
  // start, so the lesson is fetched again.
  const LessonPtr running = success<LessonPtr>([&](auto done) { LessonApi::get(*created->uuid(), done); });
  ASSERT_TRUE(running);
  EXPECT_EQ(running->activeStudents().size(), 3u);

  // The school day ends at 15:35 (UTC): a lesson may not run until the evening.
  server_->inspect(keepSchoolDayOnly);
  // Rounds a millisecond time down to midnight UTC, a day having 86400000 ms. The number used is
  // exactly 19875 days, so the remainder is 0 and day equals it.
  const std::int64_t day = 1717200000000 - 1717200000000 % 86400000;
  // 15:35 is (15 * 60 + 35) = 935 minutes, or 56100000 ms after midnight. Ending exactly at the
  // close of the school day is still allowed.
  running->setDesiredEndTime(day + (15 * 60 + 35) * 60000);
  EXPECT_EQ(success<LessonPtr>([&](auto done) { LessonApi::update(running, done); })->desiredEndTime(),
            day + (15 * 60 + 35) * 60000);
  // 20 * 3600000 ms is 20:00, well past 15:35, so this update has to be refused.
  running->setDesiredEndTime(day + 20 * 3600000);
  // call() is used because the error object itself is examined. The outer value says that an
  // answer arrived, and the inner Result must hold an error.
  auto late = call<Result<LessonPtr>>([&](auto done) { LessonApi::update(running, done); });
  ASSERT_TRUE(late && !*late);
  EXPECT_EQ(late->error().kind(), ApiError::Kind::brenvoldException);
  EXPECT_EQ(late->error().errorCode(), BrenvoldException::ErrorCode::lessonOutsideTimetable);

  // The refused update left the lesson running, so it can still be stopped, which takes it to
  // finished before the delete.
  EXPECT_EQ(success<LessonAction>([&](auto done) {
              LessonActionApi::create(LessonAction(LessonActionType::stop), *created->uuid(), done);
            }).newLessonStatus,
            LessonStatus::finished);
  EXPECT_EQ(success<std::string>([&](auto done) { LessonApi::delete_(created, done); }), *created->uuid());
  EXPECT_EQ(outcome<LessonPtr>([&](auto done) { LessonApi::get(*created->uuid(), done); }),
            "deserializationError(noResultReceived)");
}

TEST_F(KitTour, LessonTemplatesAreListedSavedAndDeleted) {
  loginAsTeacher();
  const auto templates =
      success<std::vector<LessonTemplate>>([](auto done) { LessonTemplateApi::getLessonTemplates(nullptr, done); });
  ASSERT_EQ(templates.size(), data_["lessonTemplates"].size());
  // Positions matter here: the third template is the exam that the filter below must find, and the
  // first belongs to the teacher.
  EXPECT_EQ(templates[2].type(), LessonType::exam);
  EXPECT_EQ(templates[0].owner()->uuid, kTeacher);
  const auto exams = success<std::vector<LessonTemplate>>(
      [](auto done) { LessonTemplateApi::getLessonTemplates(Filters::whereField("type")->isEqual("EXAM"), done); });
  ASSERT_EQ(exams.size(), 1u);
  EXPECT_EQ(exams[0].name(), data_["lessonTemplates"][2]["name"].get<std::string>());

  // The draft names no owner; the created template gets the teacher from the session.
  LessonTemplate draft;
  draft.setName("Poetry");
  draft.setWebLinkUuids({"0e000000-0000-4000-8000-000000000022"});
  const auto created = success<LessonTemplate>([&](auto done) { LessonTemplateApi::create(draft, done); });
  ASSERT_TRUE(created.uuid());
  EXPECT_EQ(created.ownerUuid(), kTeacher);
  // The copy keeps the id, so the update reaches the template just created. The separate read that
  // follows shows that the new name was stored.
  LessonTemplate renamed = created;
  renamed.setName("Poetry and songs");
  EXPECT_EQ(success<LessonTemplate>([&](auto done) { LessonTemplateApi::update(renamed, done); }).name(),
            "Poetry and songs");
  EXPECT_EQ(success<LessonTemplate>([&](auto done) { LessonTemplateApi::get(*created.uuid(), done); }).name(),
            "Poetry and songs");
  EXPECT_EQ(success<std::string>([&](auto done) { LessonTemplateApi::delete_(*created.uuid(), done); }),
            *created.uuid());
}

TEST_F(KitTour, EducationFacadesReachInjectedFaultsAsTheirFailures) {
  loginAsTeacher();
  // As list requests, lessons and courses keep the status code in their error text; the single
  // lesson turns a status fault into noResultReceived.
  const struct {
    const char* rule;
    const char* list;
    const char* item;
  } cases[] = {
      {"status=500@", "deserializationError(status 500)", "deserializationError(noResultReceived)"},
      {"malformed@", "deserializationError(coding)", "deserializationError(coding)"},
      {"drop@", "connectionError(network)", "connectionError(network)"},
  };
  for (const auto& c : cases) {
    server_->clearFaults();
    // The method name before the path narrows the rule to reading requests, for example
    // "status=500@GET /brenvold/api/v1/education/.*".
    server_->addFault(*FaultRule::parse(std::string(c.rule) + "GET /brenvold/api/v1/education/.*"));
    EXPECT_EQ(outcome<std::vector<LessonPtr>>([](auto done) { LessonApi::getLessons(nullptr, done); }), c.list)
        << c.rule;
    EXPECT_EQ(outcome<LessonPtr>([](auto done) { LessonApi::get(kLesson, done); }), c.item) << c.rule;
    EXPECT_EQ(outcome<std::vector<Course>>(
                  [](auto done) { EducationApi::getCourses(kTeacher, CourseMemberType::teacher, done); }),
              c.list)
        << c.rule;
  }
}

}  // namespace
}  // namespace demo::testing
