// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/education/Course.h"
#include "kit/education/IosSystemApp.h"
#include "kit/education/Lesson.h"
#include "kit/education/LessonAction.h"
#include "kit/education/LessonContentHandler.h"
#include "kit/education/LessonStudent.h"
#include "kit/education/LessonTemplate.h"
#include "platform/foundation/Bundle.h"
#include "platform/testing/JsonRoundTrips.h"

namespace brenvoldkit {
namespace {

using platform::testing::expectRoundTrips;
using platform::testing::unordered;

// The required members of a lesson, to splice into rows.
#define LESSON_LISTS                                                                             \
  R"("appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"students":{},"studentInformation":{},)" \
  R"("missingLicenses":{},"generalLessonProblems":[])"

// Each row gives a name, the input and the JSON expected after decoding and encoding again. Where
// decoding must fail, the output is nullptr and the last column is the path of the offending key.
TEST(LessonRecord, JsonRoundTrips) {
  // LESSON_LISTS has neither "status" nor a closing comma, so rows append ,"status":...
  // themselves. A null drops an optional value, becomes "unknown" for the status and fails for a
  // list. An unknown text such as "PAUSED" is written back as "unknown", so the original text is
  // lost. The time 1700000000123 does not fit in 32 bits. In error paths a map entry appears as
  // {…} without its key.
  expectRoundTrips<std::shared_ptr<Lesson>>({
      {"only the required keys: nothing else appears, no camera flag and no type",
       "{" LESSON_LISTS R"(,"status":"PREPARATION"})", "{" LESSON_LISTS R"(,"status":"PREPARATION"})"},
      {"every key",
       R"({"uuid":"l1","name":"Maths","description":"d","appUuids":["a1","a2"],"iosSystemApps":["CAMERA"],)"
       R"("webLinkUuids":["w1"],"type":"EXAM","ownerUuid":"o","organizationUuid":"org","allowCamera":false,)"
       R"("templateUuid":"t","status":"ACTIVE","desiredEndTime":1700000000123,"startTime":1,"stopTime":2,)"
       R"("courseUuid":"c","students":{"s1":"ACTIVE","s2":"INACTIVE"},"modifiedBy":"m","createdBy":"cb",)"
       R"("creationDate":3,"modificationDate":4,"allowSafari":true,"allowAppStore":false,"allowItunes":true,)"
       R"("allowMessages":false,"allowKeyboardHelp":true,"allowAirDrop":false,)"
       R"("studentInformation":{"s1":{"studentUuid":"s1","studentDevices":[],"studentProblems":[]}},)"
       R"("missingLicenses":{"a1":2},"generalLessonProblems":["NOT_ENOUGH_VPP_LICENSES"]})",
       R"({"uuid":"l1","name":"Maths","description":"d","appUuids":["a1","a2"],"iosSystemApps":["CAMERA"],)"
       R"("webLinkUuids":["w1"],"type":"EXAM","ownerUuid":"o","organizationUuid":"org","allowCamera":false,)"
       R"("templateUuid":"t","status":"ACTIVE","desiredEndTime":1700000000123,"startTime":1,"stopTime":2,)"
       R"("courseUuid":"c","students":{"s1":"ACTIVE","s2":"INACTIVE"},"modifiedBy":"m","createdBy":"cb",)"
       R"("creationDate":3,"modificationDate":4,"allowSafari":true,"allowAppStore":false,"allowItunes":true,)"
       R"("allowMessages":false,"allowKeyboardHelp":true,"allowAirDrop":false,)"
       R"("studentInformation":{"s1":{"studentUuid":"s1","studentDevices":[],"studentProblems":[]}},)"
       R"("missingLicenses":{"a1":2},"generalLessonProblems":["NOT_ENOUGH_VPP_LICENSES"]})"},
      {"nulls of optional keys give no value",
       "{" LESSON_LISTS R"(,"status":"FINISHED","uuid":null,"type":null,"allowCamera":null,"stopTime":null})",
       "{" LESSON_LISTS R"(,"status":"FINISHED"})"},
      {"unknown enumeration values fall back and write back as unknown",
       R"({"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"studentInformation":{},"missingLicenses":{},)"
       R"("status":"PAUSED","type":7,"students":{"a":"ACTIVE","b":"INACTIVE","c":"SLEEPING","d":null},)"
       R"("generalLessonProblems":["NOT_ENOUGH_VPP_LICENSES","NEW_PROBLEM",null]})",
       R"({"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"studentInformation":{},"missingLicenses":{},)"
       R"("status":"unknown","type":"unknown","students":{"a":"ACTIVE","b":"INACTIVE","c":"unknown","d":"unknown"},)"
       R"("generalLessonProblems":["NOT_ENOUGH_VPP_LICENSES","unknown","unknown"]})"},
      {"status null is the fallback, not a failure", "{" LESSON_LISTS R"(,"status":null})",
       "{" LESSON_LISTS R"(,"status":"unknown"})"},
      {"unknown keys are ignored", "{" LESSON_LISTS R"(,"status":"ACTIVE","colour":"blue"})",
       "{" LESSON_LISTS R"(,"status":"ACTIVE"})"},
      {"missing status", "{" LESSON_LISTS "}", nullptr, "status"},
      {"missing missingLicenses",
       R"({"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"status":"ACTIVE","students":{},)"
       R"("studentInformation":{},"generalLessonProblems":[]})",
       nullptr, "missingLicenses"},
      {"null list",
       R"({"appUuids":null,"iosSystemApps":[],"webLinkUuids":[],"status":"ACTIVE","students":{},)"
       R"("studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]})",
       nullptr, "appUuids"},
      {"desiredEndTime as text", "{" LESSON_LISTS R"(,"status":"ACTIVE","desiredEndTime":"1700000000000"})", nullptr,
       "desiredEndTime"},
      {"allowCamera as text", "{" LESSON_LISTS R"(,"status":"ACTIVE","allowCamera":"yes"})", nullptr, "allowCamera"},
      {"students as a list",
       R"({"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"status":"ACTIVE","students":[],)"
       R"("studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]})",
       nullptr, "students"},
      {"a student without problems fails the lesson",
       R"({"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"status":"ACTIVE","students":{},"missingLicenses":{},)"
       R"("studentInformation":{"s1":{"studentDevices":[]}},"generalLessonProblems":[]})",
       nullptr, "studentInformation{…}.studentProblems"},
  });
}

// A lesson built in code starts with type REGULAR and the camera allowed. Decoding must not add
// these two: the first row of the round trips expects them to stay absent.
TEST(LessonRecord, NewLessonEncodesItsInitialValues) {
  // unordered makes the comparison independent of key order.
  EXPECT_EQ(unordered(platform::writeFields(Lesson())),
            unordered(R"({"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"type":"REGULAR","allowCamera":true,)"
                      R"("status":"PREPARATION","students":{},"studentInformation":{},"missingLicenses":{},)"
                      R"("generalLessonProblems":[]})"));
}

// "LATE" decodes to the unknown status, so s3 belongs to neither list. A caller cannot get the
// full set of students by joining the two.
TEST(LessonRecord, ActiveAndInactiveStudentsLeaveUnknownOnesOut) {
  auto lesson = platform::decodeJsonText<std::shared_ptr<Lesson>>(
      "{"
      R"("appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"studentInformation":{},"missingLicenses":{},)"
      R"("generalLessonProblems":["NOT_ENOUGH_VPP_LICENSES","?"],"status":"ACTIVE",)"
      R"("students":{"s1":"ACTIVE","s2":"INACTIVE","s3":"LATE"}})");
  // Stops here with the decoding error as message, since value() is read in every line below.
  ASSERT_TRUE(lesson.ok()) << lesson.error().description();
  EXPECT_EQ(lesson.value()->activeStudents(), std::vector<std::string>{"s1"});
  EXPECT_EQ(lesson.value()->inactiveStudents(), std::vector<std::string>{"s2"});
  // The list holds one known problem and "?", which decodes to the unknown one. Both must have the
  // level warning.
  for (auto problem : lesson.value()->generalLessonProblems()) EXPECT_EQ(problemLevel(problem), ProblemLevel::warning);
}

// copy() carries over the settings of a lesson and leaves its identity and its run behind. The
// source therefore sets values of both kinds.
TEST(LessonRecord, CopyIsAFreshPresetWithTheSourcesListsAsValues) {
  Lesson source;
  source.setUuid("l1");
  source.setDescription("desc");
  source.setStatus(LessonStatus::active);
  source.setName("Maths");
  source.setType(LessonType::exam);
  source.setAppUuids({"a1"});
  source.setWebLinkUuids({"w1"});
  source.setIosSystemApps({"CAMERA"});
  source.setAllowCamera(false);
  source.setAllowSafari(true);
  source.setAllowAirDrop(false);
  source.setStudents({{"s1", StudentStatus::active}});
  source.setCourseUuid("c1");

  auto copy = source.copy();
  // copy() returns a shared pointer to a new lesson, not the source itself.
  ASSERT_NE(copy.get(), &source);
  // The uuid, the description, the course and the students do not appear, and the status is
  // PREPARATION again although the source is ACTIVE. The switches that were set are kept, while
  // those never set, such as allowMessages, stay absent.
  EXPECT_EQ(unordered(platform::encodeJson(copy)),
            unordered(R"({"name":"Maths","type":"EXAM","appUuids":["a1"],"webLinkUuids":["w1"],)"
                      R"("iosSystemApps":["CAMERA"],"allowCamera":false,"allowSafari":true,"allowAirDrop":false,)"
                      R"("status":"PREPARATION","students":{},"studentInformation":{},"missingLicenses":{},)"
                      R"("generalLessonProblems":[]})"));
  // Changed after copying: the copy must still hold one app, which shows that it owns its list and
  // does not share the source's.
  source.setAppUuids({"a1", "a2"});
  EXPECT_EQ(copy->appUuids(), std::vector<std::string>{"a1"});
}

// Covers the student record and the device and app records nested in it, both as full round trips
// and as failures deep inside.
TEST(LessonStudentRecords, JsonRoundTrips) {
  // A null level disappears, while the unfamiliar text "FATAL" is kept as "unknown", so the two
  // remain distinguishable. In a problem list even the number 1 falls back to "unknown" instead of
  // failing. Failures in lists carry the index, so studentDevices[0].missingApps[0].appUuid points
  // to the first app of the first device.
  expectRoundTrips<LessonStudent>({
      {"only the lists: nothing defaulted", R"({"studentDevices":[],"studentProblems":[]})",
       R"({"studentDevices":[],"studentProblems":[]})"},
      {"every key",
       R"({"studentUuid":"s","studentStatus":"INACTIVE","activeLessonUuid":"l","mostSevereProblemLevel":"ERROR",)"
       R"("studentProblems":["HAS_NO_DEVICE","ACTIVE_IN_OTHER_LESSON"],"studentDevices":[{"deviceUuid":"d",)"
       R"("lessonDeviceProblems":["MISSING_APPS"],"missingApps":[{"appUuid":"a","displayName":"A","autoDeploy":true}],)"
       R"("appsMissingVppLicense":["a2"]}]})",
       R"({"studentUuid":"s","studentStatus":"INACTIVE","activeLessonUuid":"l","mostSevereProblemLevel":"ERROR",)"
       R"("studentProblems":["HAS_NO_DEVICE","ACTIVE_IN_OTHER_LESSON"],"studentDevices":[{"deviceUuid":"d",)"
       R"("lessonDeviceProblems":["MISSING_APPS"],"missingApps":[{"appUuid":"a","displayName":"A","autoDeploy":true}],)"
       R"("appsMissingVppLicense":["a2"]}]})"},
      {"unknown values fall back; a null level is no level",
       R"({"studentStatus":"AWAY","mostSevereProblemLevel":null,"studentDevices":[],"studentProblems":["X",1]})",
       R"({"studentStatus":"unknown","studentDevices":[],"studentProblems":["unknown","unknown"]})"},
      {"an unknown level text", R"({"mostSevereProblemLevel":"FATAL","studentDevices":[],"studentProblems":[]})",
       R"({"mostSevereProblemLevel":"unknown","studentDevices":[],"studentProblems":[]})"},
      {"missing studentProblems", R"({"studentDevices":[]})", nullptr, "studentProblems"},
      {"studentUuid as a number", R"({"studentUuid":5,"studentDevices":[],"studentProblems":[]})", nullptr,
       "studentUuid"},
      {"studentDevices as an object", R"({"studentDevices":{},"studentProblems":[]})", nullptr, "studentDevices"},
      {"a device without missingApps",
       R"({"studentDevices":[{"lessonDeviceProblems":[],"appsMissingVppLicense":[]}],"studentProblems":[]})", nullptr,
       "studentDevices[0].missingApps"},
      {"a missing app the required-app record rejects",
       R"({"studentDevices":[{"lessonDeviceProblems":[],"missingApps":[{"appUuid":1}],"appsMissingVppLicense":[]}],)"
       R"("studentProblems":[]})",
       nullptr, "studentDevices[0].missingApps[0].appUuid"},
  });
}

// Checks the level and the text of every listed problem. The main bundle is shared by the whole
// process, so it is set at the start and taken out at the end.
TEST(LessonStudentRecords, ProblemLevelsAndTexts) {
  // An empty resources folder: no translation, so the texts are the English keys.
  platform::Bundle::setMainForTesting(std::make_shared<platform::Bundle>(::testing::TempDir()));
  using S = LessonStudent::StudentProblem;
  using D = LessonDevice::LessonDeviceProblem;
  struct StudentCase {
    S problem;
    const char* text;
  };
  // The unknown student problem counts as an error and has an empty text.
  for (auto [problem, text] : {StudentCase{S::hasNoDevice, "The student has no device assigned"},
                               StudentCase{S::activeInOtherLesson, "The student is already active in another lesson"},
                               StudentCase{S::unknown, ""}}) {
    EXPECT_EQ(problemLevel(problem), ProblemLevel::error);
    EXPECT_EQ(description(problem), text);
  }
  struct DeviceCase {
    D problem;
    ProblemLevel level;
    const char* text;
  };
  // Unlike the student problems, an unknown device problem has the level unknown. Of the known
  // ones listed here, a missing policy is the sole error; the rest are warnings.
  for (auto [problem, level, text] :
       {DeviceCase{D::isNotSupervised, ProblemLevel::warning, "The device is not supervised"},
        DeviceCase{D::hasNoPolicy, ProblemLevel::error, "The device has no policy assigned"},
        DeviceCase{D::missingApps, ProblemLevel::warning, "The device is missing apps"},
        DeviceCase{D::missingVppAssignments, ProblemLevel::warning, "The device has missing VPP licenses"},
        DeviceCase{D::unknown, ProblemLevel::unknown, ""}}) {
    // The problem's text is added to the message because the loop would otherwise not tell which
    // case failed.
    EXPECT_EQ(problemLevel(problem), level) << text;
    EXPECT_EQ(description(problem), text);
  }
  // Removes the test bundle again, so that tests running later in this process do not look up
  // texts in the temporary folder.
  platform::Bundle::setMainForTesting(nullptr);
}

// Same row layout as for lessons. A template has no status, and its three lists are what it
// requires.
TEST(LessonTemplateRecord, JsonRoundTrips) {
  // The repeated app uuid "a","a" must survive, so the list may not be turned into a set. The
  // owner is decoded by its own record, and a failure there is reported with the outer key in
  // front, as "owner.uuid".
  expectRoundTrips<LessonTemplate>({
      {"only the lists", R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[]})",
       R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[]})"},
      {"every key, the owner with the user record's keys",
       R"({"uuid":"t","name":"n","description":"d","ownerUuid":"o","organizationUuid":"org","appUuids":["a","a"],)"
       R"("webLinkUuids":["w"],"iosSystemApps":["SAFARI"],"type":"EXAM","allowCamera":true,"modifiedBy":"m",)"
       R"("createdBy":"c","creationDate":1700000000000,"modificationDate":2,"allowSafari":false,)"
       R"("allowAppStore":true,"allowItunes":false,"allowMessages":true,"allowKeyboardHelp":false,)"
       R"("allowAirDrop":true,"owner":{"uuid":"o","name":"teacher"}})",
       R"({"uuid":"t","name":"n","description":"d","ownerUuid":"o","organizationUuid":"org","appUuids":["a","a"],)"
       R"("webLinkUuids":["w"],"iosSystemApps":["SAFARI"],"type":"EXAM","allowCamera":true,"modifiedBy":"m",)"
       R"("createdBy":"c","creationDate":1700000000000,"modificationDate":2,"allowSafari":false,)"
       R"("allowAppStore":true,"allowItunes":false,"allowMessages":true,"allowKeyboardHelp":false,)"
       R"("allowAirDrop":true,"owner":{"uuid":"o","name":"teacher"}})"},
      {"null switches give no value; an unknown type falls back",
       R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[],"allowCamera":null,"type":"QUIZ"})",
       R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[],"type":"unknown"})"},
      {"missing iosSystemApps", R"({"appUuids":[],"webLinkUuids":[]})", nullptr, "iosSystemApps"},
      {"a list element that is no text", R"({"appUuids":[1],"webLinkUuids":[],"iosSystemApps":[]})", nullptr,
       "appUuids[0]"},
      {"an owner the user record rejects", R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[],"owner":{"uuid":3}})",
       nullptr, "owner.uuid"},
  });
  // A new template has no type and no camera setting, in contrast to a new lesson, which starts
  // with both.
  EXPECT_EQ(unordered(platform::encodeJson(LessonTemplate())),
            unordered(R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[]})"));
}

// Equality and sorting use different fields: two templates can be equal and yet sort apart. Code
// that drops duplicates after sorting by name must take this into account.
TEST(LessonTemplateRecord, EqualityIsByUuidAndSortingByNameCodePoints) {
  // Takes optionals, so that the cases can include templates without a uuid or without a name.
  auto named = [](std::optional<std::string> uuid, std::optional<std::string> name) {
    LessonTemplate t;
    t.setUuid(std::move(uuid));
    t.setName(std::move(name));
    return t;
  };
  EXPECT_EQ(named("u", "a"), named("u", "b"));
  // Two templates without a uuid count as equal even though their names differ, so unsaved
  // templates cannot be told apart with ==.
  EXPECT_EQ(named(std::nullopt, "a"), named(std::nullopt, "b"));
  EXPECT_NE(named(std::nullopt, "a"), named("u", "a"));
  EXPECT_NE(named("u", "a"), named("v", "a"));

  // The bytes C3 A4 are the UTF-8 form of "ä". The uuids number the entries in their starting
  // order, so the sorted result can be read off as a list of numbers.
  std::vector<LessonTemplate> list{named("1", "beta"), named("2", "Zulu"), named("3", std::nullopt),
                                   named("4", "\xC3\xA4pfel"), named("5", "alpha")};
  std::sort(list.begin(), list.end(), LessonTemplate::byName);
  std::vector<std::string> order;
  order.reserve(list.size());
  // Every entry above was given a uuid, so the optional can be dereferenced.
  for (const auto& t : list) order.push_back(*t.uuid());
  // The template without a name comes first. Then "Zulu" (Z is U+005A) precedes "alpha" and "beta"
  // (from U+0061), and "ä" (U+00E4) comes last. This is plain code point order, not the
  // alphabetical order of a language.
  EXPECT_EQ(order, (std::vector<std::string>{"3", "2", "5", "1", "4"}));
}

// Covers three things about the enum: its raw texts, the difference between strict lookup and
// decoding with fallback, and an order that follows the raw texts instead of the declaration.
TEST(IosSystemAppEnum, RawValuesFallbackAndCodePointOrder) {
  EXPECT_EQ(platform::rawValue(IosSystemApp::appleTvRemote), "APPLE_TV_REMOTE");
  EXPECT_EQ(platform::rawValue(IosSystemApp::itunesU), "ITUNES_U");
  // Adding or removing a case in the table makes this fail, so the number has to be changed
  // together with the enum.
  EXPECT_EQ(platform::RawEnumTable<IosSystemApp>::cases.size(), 63u);
  EXPECT_EQ(platform::enumFromRawValue<IosSystemApp>("unknown"), IosSystemApp::unknown);
  // The lookup is strict and sensitive to case: a text that matches no case gives no value.
  EXPECT_EQ(platform::enumFromRawValue<IosSystemApp>("app_store"), std::nullopt);
  // Decoding with fallback turns such a text into unknown instead, so a new app name sent by the
  // server does not make a record fail.
  EXPECT_EQ(platform::decodeWithFallback<IosSystemApp>(platform::Json("CHESS")), IosSystemApp::unknown);
  // The letter L (U+004C) lies below the underscore (U+005F), so in code point order the prefix
  // "APPLE" comes before "APP_".
  EXPECT_TRUE(IosSystemApp::appleStore < IosSystemApp::appStore);
  EXPECT_TRUE(IosSystemApp::appStore < IosSystemApp::books);
  // The raw text "unknown" is lowercase, and lowercase letters have higher code points than
  // capitals, so it sorts after names written in capitals.
  EXPECT_TRUE(IosSystemApp::unknown > IosSystemApp::wwdc);
  EXPECT_TRUE(IosSystemApp::files >= IosSystemApp::files);
  EXPECT_FALSE(IosSystemApp::files <= IosSystemApp::activity);  // declared first, sorts after "ACTIVITY"
}

// The action type is required and the two statuses are optional. An unfamiliar text in either
// falls back to unknown, but a missing type fails.
TEST(LessonActionRecord, JsonRoundTrips) {
  expectRoundTrips<LessonAction>({
      {"statuses before and after",
       R"({"actionType":"START","oldLessonStatus":"PREPARATION","newLessonStatus":"ACTIVE"})",
       R"({"actionType":"START","oldLessonStatus":"PREPARATION","newLessonStatus":"ACTIVE"})"},
      {"no statuses", R"({"actionType":"STOP"})", R"({"actionType":"STOP"})"},
      {"unknown type and status fall back", R"({"actionType":"PAUSE","newLessonStatus":"DONE"})",
       R"({"actionType":"unknown","newLessonStatus":"unknown"})"},
      {"missing actionType", R"({"oldLessonStatus":"ACTIVE"})", nullptr, "actionType"},
  });
  // An action built from its type alone must not write status keys; this is the body that
  // LessonActionApi::create sends.
  EXPECT_EQ(unordered(platform::encodeJson(LessonAction(LessonActionType::start))),
            unordered(R"({"actionType":"START"})"));
}

// A course can be decoded without a uuid or a name: the rows that leave them out fail at another
// key.
TEST(CourseRecords, JsonRoundTrips) {
  // The "details" object may be absent, but once present it needs its lists, so the row without
  // "teacherGroups" fails the whole course. The number 12 is accepted as courseId and the text
  // "12" is not converted.
  expectRoundTrips<Course>({
      {"uuid and name only", R"({"uuid":"c","name":"7b"})", R"({"uuid":"c","name":"7b"})"},
      {"every key",
       R"({"uuid":"c","name":"7b","desc":"d","courseId":12,"organizationUuid":"o","details":{"studentUsers":["s"],)"
       R"("studentGroups":[],"teacherUsers":["t"],"teacherGroups":["g"]}})",
       R"({"uuid":"c","name":"7b","desc":"d","courseId":12,"organizationUuid":"o","details":{"studentUsers":["s"],)"
       R"("studentGroups":[],"teacherUsers":["t"],"teacherGroups":["g"]}})"},
      {"details without teacherGroups", R"({"details":{"studentUsers":[],"studentGroups":[],"teacherUsers":[]}})",
       nullptr, "details.teacherGroups"},
      {"courseId as text", R"({"courseId":"12"})", nullptr, "courseId"},
  });
  // Here the raw text of unknown is in capitals, whereas IosSystemApp uses lowercase "unknown".
  // The two enums cannot share one literal.
  EXPECT_EQ(platform::enumFromRawValue<CourseMemberType>("UNKNOWN"), CourseMemberType::unknown);
  EXPECT_EQ(platform::enumFromRawValue<CourseMemberType>("teacher"), std::nullopt);
}

// A third kind of content that is neither Lesson nor LessonTemplate, used to see how the handler
// treats a type it does not support.
class OtherContent final : public LessonContentFields {
 public:
  // Claims to be a lesson on purpose. A handler that trusted kind() instead of the real type would
  // accept this object.
  LessonContentKind kind() const override { return LessonContentKind::lesson; }
};

// Lessons are shared by pointer and templates are values. The test shows what this means for a
// write through the common base type, and then what the handler makes of both.
TEST(LessonContentRecords, WritesReachTheSharedLessonButOnlyTheTemplatesCopy) {
  auto lesson = std::make_shared<Lesson>();
  // A second pointer to the same lesson, not a copy, so the write below is visible through both.
  std::shared_ptr<LessonContent> asContent = lesson;
  asContent->setAllowCamera(false);
  EXPECT_EQ(lesson->allowCamera(), false);
  EXPECT_EQ(asContent->kind(), LessonContentKind::lesson);

  LessonTemplate lessonTemplate;
  // make_shared copies the template here, so templateContent and lessonTemplate are separate
  // objects from now on.
  std::shared_ptr<LessonContent> templateContent = std::make_shared<LessonTemplate>(lessonTemplate);
  templateContent->setAllowCamera(false);
  // The original still has no camera setting, since the write went to the copy.
  EXPECT_EQ(lessonTemplate.allowCamera(), std::nullopt);
  EXPECT_EQ(templateContent->kind(), LessonContentKind::lessonTemplate);

  auto lessonHandler = LessonContentHandler::fromLessonContent(asContent);
  ASSERT_TRUE(lessonHandler);
  // Compares pointers: the handler keeps the very lesson it was given.
  EXPECT_EQ(lessonHandler->lesson(), lesson);
  auto templateHandler = LessonContentHandler::fromLessonContent(templateContent);
  ASSERT_TRUE(templateHandler);
  ASSERT_NE(templateHandler->lessonTemplate(), nullptr);
  // The handler's template shows the false written through templateContent, so it was made from
  // that object and not from the untouched original.
  EXPECT_EQ(templateHandler->lessonTemplate()->allowCamera(), false);
  // Unsupported content yields an empty result rather than a handler, so callers have to test the
  // return value before using it.
  EXPECT_FALSE(LessonContentHandler::fromLessonContent(std::make_shared<OtherContent>()));
}

}  // namespace
}  // namespace brenvoldkit
