// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/Filters.h"
#include "kit/education/EducationApi.h"
#include "kit/education/LessonActionApi.h"
#include "kit/education/LessonApi.h"
#include "kit/education/LessonContentHandler.h"
#include "kit/education/LessonTemplateApi.h"
#include "kit/testing/LoopbackApiTest.h"
#include "kit/testing/Outcomes.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/testing/CompletionWaiter.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using platform::testing::FakeResponse;
using platform::testing::RecordedRequest;
using testing::describe;
using LessonPtr = std::shared_ptr<Lesson>;
using ContentPtr = std::shared_ptr<LessonContent>;

// Route registration and path checks both put this prefix in front of a short path, so tables and
// tests write the remainder: "/education/lessons" stands for "/brenvold/api/v1/education/lessons".
constexpr const char* kApi = "/brenvold/api/v1";

// Holds the required keys of a lesson, so it decodes. Its status is ACTIVE on purpose: a Lesson
// built in a test starts as PREPARATION, so the status shows whether a result came from the server
// or is the object that was sent.
const char* kLessonJson =
    R"({"uuid":"l1","name":"Maths","appUuids":["a1"],"iosSystemApps":[],"webLinkUuids":[],"status":"ACTIVE",)"
    R"("students":{"s1":"ACTIVE"},"studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]})";
// Has no "type", while sampleTemplate() sets exam. A result with no type therefore proves that the
// answer was decoded and not mixed with the template that was sent.
const char* kTemplateJson = R"({"uuid":"t1","name":"Exam","appUuids":[],"webLinkUuids":[],"iosSystemApps":[]})";
// The required key "status" is left out and the other required ones are present, so decoding fails
// for that one reason.
const char* kLessonWithoutStatus =
    R"({"uuid":"l2","appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"students":{},"studentInformation":{},)"
    R"("missingLicenses":{},"generalLessonProblems":[]})";

// The argument is pasted in as raw JSON, so it must already be a valid element; a text needs its
// own quotes. The total is fixed at 1, which fits the single records passed here.
std::string envelope(const std::string& results) { return R"({"total":1,"results":[)" + results + "]}"; }

// Turns a result into text so that tests can compare outcomes of different types with one string.
// The value itself is dropped, so a test that cares about the content must look at the Result
// directly.
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? "success" : describe(result.error());
}

/// The facades against the loopback server on a real URL session with its own queue.
class EducationFacadeTest : public testing::LoopbackApiTest {
 protected:
  // The tests call this again for a route that already has an answer and rely on the newer one
  // being served. The path is given without the API prefix and in decoded form, as in
  // "/education/users/u 1/courses".
  void answer(const std::string& method, const std::string& path, std::string body, int status = 200) {
    server.route(method, kApi + path, FakeResponse::json(std::move(body), status));
  }

  /// Starts a request and describes its one completion.
  template <class T, class Start>
  std::string outcomeOf(Start&& start) {
    // T has to be named by the caller, because start is usually a generic lambda from which no
    // result type can be deduced. await passes it a completion for Result<T> and hands back what
    // that completion received.
    return outcome(await<Result<T>>(std::forward<Start>(start)));
  }

  // Returns a copy, so a test can keep it while later calls add more requests. With nothing
  // recorded it marks the test as failed and returns a default request, since back() must not be
  // called on an empty vector.
  RecordedRequest lastRequest() {
    auto requests = server.requests();
    if (requests.empty()) {
      ADD_FAILURE() << "nothing was sent";
      return {};
    }
    return requests.back();
  }

  // Makes a new object on every call, so a test may change its lesson without touching another
  // one. The uuid matches the one in kLessonJson and the "/education/lessons/l1" routes. No status
  // is set, which leaves PREPARATION.
  static LessonPtr sampleLesson() {
    auto lesson = std::make_shared<Lesson>();
    lesson->setUuid("l1");
    lesson->setName("Maths");
    lesson->setTemplateUuid("t1");
    lesson->setCourseUuid("c1");
    return lesson;
  }
  // The uuid matches kTemplateJson and the "/education/lesson/templates/t1" routes; the type is
  // set here because that JSON lacks it.
  static LessonTemplate sampleTemplate() {
    LessonTemplate t;
    t.setUuid("t1");
    t.setName("Exam");
    t.setType(LessonType::exam);
    return t;
  }
};

// Comparing parsed values instead of text makes key order and spacing irrelevant. Malformed text
// throws, which fails the running test.
nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

/// A completion of any result type that reports only that it ran.
auto then(const std::function<void()>& done) {
  // The generic parameter accepts whatever Result a facade delivers. done is captured by copy
  // because the completion runs after then() has returned.
  return [done](auto&&) { done(); };
}

/// The JSON of the query item "filter" of a query that has no other item.
nlohmann::json filterOfQuery(const std::string& query) {
  const std::string prefix = "filter=";
  // rfind with position 0 tests for the prefix at the start only. A raw "&" would begin a second
  // query item; one inside the filter value has to arrive percent-encoded, so it does not trip
  // this check.
  if (query.rfind(prefix, 0) != 0 || query.find('&') != std::string::npos) {
    ADD_FAILURE() << "query is not one filter item: " << query;
    // A null JSON value, which equals none of the filter objects the callers compare it with.
    return {};
  }
  // The item name is cut off first, then the value alone is decoded, so an encoded "=" or "&"
  // inside the filter cannot be taken for query syntax.
  return parsed(platform::percentDecode(query.substr(prefix.size())).value_or(""));
}

// Table test of the outgoing side. Every row starts one facade call, waits for its completion and
// compares the one recorded request with the expected method, path, query and body. What the call
// reports is ignored here; DecodedAnswers and the failure tests cover that.
TEST_F(EducationFacadeTest, RequestsAsSent) {
  struct Row {
    const char* name;
    // The facades complete with different result types. Wrapping the argument in then() hides the
    // type, so one signature fits every row.
    std::function<void(std::function<void()>)> start;  // calls its argument on completion
    const char* method;
    // Relative to kApi. It serves twice: as the route that gets an answer and as the path the
    // request must show.
    std::string path;
    std::string query;                   // as sent
    // Compared as JSON, so key order does not matter. Without a value the sent body must be empty.
    std::optional<nlohmann::json> body;  // nullopt: no body
  };
  // The row lambdas hold these two by reference, so they must live as long as the table. The
  // expected bodies are encoded while the table is built; changing either object afterwards would
  // make the sent body differ from the expected one.
  auto lesson = sampleLesson();
  auto lessonTemplate = sampleTemplate();

  // For the uuid "x/../y?z" the path must come back unchanged and the query empty: the dots may
  // not be folded and the question mark may not start a query. Deleting by an empty uuid text is
  // still sent, to a path ending in a slash, whereas deleting a Lesson object without a uuid fails
  // before sending. A default template is created with just its three empty lists as body.
  const std::vector<Row> rows = {
      {"lessons, no filter",
       [&](auto done) { LessonApi::getLessons(nullptr, then(done)); },
       "GET",
       "/education/lessons",
       "",
       {}},
      {"one lesson", [&](auto done) { LessonApi::get("l1", then(done)); }, "GET", "/education/lessons/l1", "", {}},
      {"a uuid is one path segment",
       [&](auto done) { LessonApi::get("x/../y?z", then(done)); },
       "GET",
       "/education/lessons/x/../y?z",
       "",
       {}},
      {"create lesson", [&](auto done) { LessonApi::create(lesson, then(done)); }, "POST", "/education/lessons", "",
       platform::encodeJson(lesson)},
      {"update lesson", [&](auto done) { LessonApi::update(lesson, then(done)); }, "PUT", "/education/lessons/l1", "",
       platform::encodeJson(lesson)},
      {"delete lesson",
       [&](auto done) { LessonApi::delete_(lesson, then(done)); },
       "DELETE",
       "/education/lessons/l1",
       "",
       {}},
      {"delete an empty uuid",
       [&](auto done) { LessonApi::delete_(std::string(), then(done)); },
       "DELETE",
       "/education/lessons/",
       "",
       {}},
      {"start action",
       [&](auto done) { LessonActionApi::create(LessonAction(LessonActionType::start), "l1", then(done)); }, "POST",
       "/education/lessons/l1/actions", "", parsed(R"({"actionType":"START"})")},
      {"templates, no filter",
       [&](auto done) { LessonTemplateApi::getLessonTemplates(nullptr, then(done)); },
       "GET",
       "/education/lesson/templates",
       "",
       {}},
      {"one template",
       [&](auto done) { LessonTemplateApi::get("t1", then(done)); },
       "GET",
       "/education/lesson/templates/t1",
       "",
       {}},
      {"create template", [&](auto done) { LessonTemplateApi::create(lessonTemplate, then(done)); }, "POST",
       "/education/lesson/templates", "",
       parsed(R"({"uuid":"t1","name":"Exam","type":"EXAM","appUuids":[],)"
              R"("webLinkUuids":[],"iosSystemApps":[]})")},
      {"update template", [&](auto done) { LessonTemplateApi::update(lessonTemplate, then(done)); }, "PUT",
       "/education/lesson/templates/t1", "", platform::encodeJson(lessonTemplate)},
      {"delete template",
       [&](auto done) { LessonTemplateApi::delete_(lessonTemplate, then(done)); },
       "DELETE",
       "/education/lesson/templates/t1",
       "",
       {}},
      {"delete template by uuid",
       [&](auto done) { LessonTemplateApi::delete_(std::string("t2"), then(done)); },
       "DELETE",
       "/education/lesson/templates/t2",
       "",
       {}},
      {"handler creates a template", [&](auto done) { LessonContentHandler(LessonTemplate()).create(then(done)); },
       "POST", "/education/lesson/templates", "", parsed(R"({"appUuids":[],"webLinkUuids":[],"iosSystemApps":[]})")},
      {"handler updates a lesson", [&](auto done) { LessonContentHandler(lesson).update(then(done)); }, "PUT",
       "/education/lessons/l1", "", platform::encodeJson(lesson)},
      {"handler deletes a template",
       [&](auto done) { LessonContentHandler(lessonTemplate).delete_(then(done)); },
       "DELETE",
       "/education/lesson/templates/t1",
       "",
       {}},
      {"courses of a user, no member type",
       [&](auto done) { EducationApi::getCourses("u1", std::nullopt, then(done)); },
       "GET",
       "/education/users/u1/courses",
       "",
       {}},
      {"all courses", [&](auto done) { EducationApi::getCourses(then(done)); }, "GET", "/education", "", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this the size check below would also count the requests of earlier rows.
    server.clearRequests();
    answer(row.method, row.path, "{}");  // any answer: this test looks at what was sent
    CompletionWaiter<> waiter;
    row.start(waiter.callback());
    // The call is asynchronous, so the recorded request may be read only after the completion has
    // run. A missing completion ends the whole test, because the remaining rows would share the
    // same server.
    ASSERT_TRUE(waiter.wait());
    auto requests = server.requests();
    // Catches a request that was sent twice as well as one that was never sent, and protects
    // front() from an empty list.
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests.front();
    EXPECT_EQ(sent.method, row.method);
    EXPECT_EQ(sent.path, kApi + row.path);
    EXPECT_EQ(sent.query, row.query);
    if (row.body) {
      EXPECT_EQ(parsed(sent.body), *row.body);
    } else {
      EXPECT_EQ(sent.body, "");
    }
  }
}

// Covers the three list calls that can carry a filter. The first two get the caller's own filter,
// the third builds one from the member type.
TEST_F(EducationFacadeTest, ListFiltersTravelAsOneCompactJsonQueryItem) {
  answer("GET", "/education/lessons", "{}");
  answer("GET", "/education/lesson/templates", "{}");
  answer("GET", "/education/users/u 1/courses", "{}");
  // Two conditions under one "and", so the JSON is nested and holds braces, quotes and commas that
  // have to survive the encoding.
  auto mine = Filters::and_(
      {Filters::whereField("ownerUuid")->isEqual("me"), Filters::whereField("status")->isNotEqual("FINISHED")});

  // Whatever each answer decodes to: the query as sent is what counts.
  (void)await<Result<std::vector<LessonPtr>>>([&](auto done) { LessonApi::getLessons(mine, done); });
  // Taken before the next call, since lastRequest() returns the newest request at the time it is
  // called.
  auto lessons = lastRequest();
  EXPECT_EQ(lessons.path, std::string(kApi) + "/education/lessons");
  // The expected filter is dumped and parsed again so that both sides are compared as the same
  // JSON type.
  EXPECT_EQ(filterOfQuery(lessons.query), parsed(mine->toJson().dump()));
  // Looks at the raw query. These characters must not appear there unencoded, which filterOfQuery
  // alone would not notice because it decodes first.
  EXPECT_EQ(lessons.query.find_first_of("{}\" "), std::string::npos) << "filter value not encoded: " << lessons.query;

  (void)await<Result<std::vector<LessonTemplate>>>(
      [&](auto done) { LessonTemplateApi::getLessonTemplates(mine, done); });
  EXPECT_EQ(filterOfQuery(lastRequest().query), parsed(mine->toJson().dump()));

  (void)await<Result<std::vector<Course>>>(
      [&](auto done) { EducationApi::getCourses("u 1", CourseMemberType::teacher, done); });
  // The member type teacher becomes a single comparison on the field "memberType". With
  // std::nullopt, as in RequestsAsSent, the query stays empty.
  EXPECT_EQ(filterOfQuery(lastRequest().query),
            parsed(R"({"type":"string","fieldName":"memberType","value":"TEACHER"})"));
}

// The incoming side: each block registers an answer, makes one call and checks the decoded value.
// ASSERT_TRUE comes before value(), because a failed result has none to read.
TEST_F(EducationFacadeTest, DecodedAnswers) {
  // Two records without a "total" key, so the list has to be read from "results" alone. The
  // differing uuids and statuses show that the order of the answer is kept.
  answer("GET", "/education/lessons",
         R"({"results":[)" + std::string(kLessonJson) + "," +
             R"({"uuid":"l0","appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"status":"PREPARATION",)"
             R"("students":{},"studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]}]})");
  auto list = await<Result<std::vector<LessonPtr>>>([](auto done) { LessonApi::getLessons(nullptr, done); });
  ASSERT_TRUE(list) << outcome(list);
  ASSERT_EQ(list.value().size(), 2u);
  EXPECT_EQ(list.value()[0]->uuid(), "l1");
  EXPECT_EQ(list.value()[1]->status(), LessonStatus::preparation);

  answer("GET", "/education/lessons/l1", envelope(kLessonJson));
  auto one = await<Result<LessonPtr>>([](auto done) { LessonApi::get("l1", done); });
  ASSERT_TRUE(one);
  EXPECT_EQ(one.value()->name(), "Maths");
  // Derived from the students map of kLessonJson, {"s1":"ACTIVE"}, whose keys are the student
  // uuids.
  EXPECT_EQ(one.value()->activeStudents(), std::vector<std::string>{"s1"});

  // The created lesson is the server's record, a new object.
  auto sent = sampleLesson();
  answer("POST", "/education/lessons", envelope(kLessonJson));
  auto created = await<Result<LessonPtr>>([&](auto done) { LessonApi::create(sent, done); });
  ASSERT_TRUE(created);
  // Compares the two pointers, not the contents: the sent lesson must not be filled in and handed
  // back.
  EXPECT_NE(created.value(), sent);
  EXPECT_EQ(created.value()->status(), LessonStatus::active);

  // Two results for an operation that returns one text: the first is taken and the second dropped.
  answer("DELETE", "/education/lessons/l1", R"({"results":["deleted","ignored"]})");
  auto deleted = await<Result<std::string>>([](auto done) { LessonApi::delete_(std::string("l1"), done); });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted.value(), "deleted");

  // Again the first of two results counts. The second has no statuses, so picking it would fail
  // both checks below.
  answer("POST", "/education/lessons/l1/actions",
         R"({"results":[{"actionType":"START","oldLessonStatus":"PREPARATION","newLessonStatus":"ACTIVE"},)"
         R"({"actionType":"STOP"}]})");
  auto action = await<Result<LessonAction>>(
      [](auto done) { LessonActionApi::create(LessonAction(LessonActionType::start), "l1", done); });
  ASSERT_TRUE(action);
  EXPECT_EQ(action.value().oldLessonStatus, LessonStatus::preparation);
  EXPECT_EQ(action.value().newLessonStatus, LessonStatus::active);

  answer("GET", "/education/lesson/templates", R"({"results":[)" + std::string(kTemplateJson) + "]}");
  auto templates = await<Result<std::vector<LessonTemplate>>>(
      [](auto done) { LessonTemplateApi::getLessonTemplates(nullptr, done); });
  ASSERT_TRUE(templates);
  ASSERT_EQ(templates.value().size(), 1u);
  EXPECT_EQ(templates.value()[0].name(), "Exam");

  answer("PUT", "/education/lesson/templates/t1", envelope(kTemplateJson));
  auto updated = await<Result<LessonTemplate>>([&](auto done) { LessonTemplateApi::update(sampleTemplate(), done); });
  ASSERT_TRUE(updated);
  // The sent template had the type exam and the answer has none. The result follows the answer and
  // takes nothing over from the request.
  EXPECT_EQ(updated.value().type(), std::nullopt);

  // The second course has nothing but a uuid, and the list must still decode.
  answer("GET", "/education/users/u1/courses", R"({"results":[{"uuid":"c1","name":"7b","courseId":4},{"uuid":"c2"}]})");
  auto courses =
      await<Result<std::vector<Course>>>([](auto done) { EducationApi::getCourses("u1", std::nullopt, done); });
  ASSERT_TRUE(courses);
  ASSERT_EQ(courses.value().size(), 2u);
  EXPECT_EQ(courses.value()[0].courseId, 4);
  EXPECT_EQ(courses.value()[1].uuid, "c2");

  // An answer without "results" is an empty list for a list call. A call for one record reports
  // noResultReceived instead, as FailureShapesPerOperation shows.
  answer("GET", "/education", R"({"status":"OK"})");
  auto none = await<Result<std::vector<Course>>>([](auto done) { EducationApi::getCourses(done); });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none.value().empty());
}

// The handler wraps either a lesson or a template and completes with the common base type, so
// these checks ask which concrete type came back and whether it is a new object.
TEST_F(EducationFacadeTest, ContentHandlerHandsBackTheStoredContent) {
  auto sent = sampleLesson();
  answer("POST", "/education/lessons", envelope(kLessonJson));
  auto created = await<Result<ContentPtr>>([&](auto done) { LessonContentHandler(sent).create(done); });
  ASSERT_TRUE(created);
  // The cast to the base class gives both raw pointers the same type, so the comparison is about
  // object identity.
  EXPECT_NE(created.value().get(), static_cast<LessonContent*>(sent.get()));
  EXPECT_EQ(created.value()->kind(), LessonContentKind::lesson);
  // The answer says ACTIVE, so a handler that wrote the answer into the sent lesson would be
  // caught here.
  EXPECT_EQ(sent->status(), LessonStatus::preparation) << "the sent lesson must stay as it was";

  answer("POST", "/education/lesson/templates", envelope(kTemplateJson));
  auto createdTemplate =
      await<Result<ContentPtr>>([](auto done) { LessonContentHandler(LessonTemplate()).create(done); });
  ASSERT_TRUE(createdTemplate);
  // The cast gives null when the content is not a template, which the next line turns into a test
  // failure before stored is used.
  auto stored = std::dynamic_pointer_cast<LessonTemplate>(createdTemplate.value());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->uuid(), "t1");

  answer("DELETE", "/education/lessons/l1", R"({"results":["ok"]})");
  auto deleted = await<Result<std::string>>([&](auto done) { LessonContentHandler(sent).delete_(done); });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted.value(), "ok");
}

/// What each operation reports for one answer.
enum Op { list, get, create, update, del, action, handlerUpdate, handlerDelete, opCount };
// Indexed by Op, so the order must follow the enum. A new operation needs a name here, a case in
// run, an expected text in every row and, if its result is not a lesson, its own element in the
// loop.
const char* kOpNames[] = {"list", "get", "create", "update", "delete", "action", "handler update", "handler delete"};

// Runs 8 answers against 8 operations, 64 calls in all, because the operations do not report the
// same answer alike.
TEST_F(EducationFacadeTest, FailureShapesPerOperation) {
  auto lesson = sampleLesson();
  // Registers the given answer for all six lesson routes first, so whichever route the chosen
  // operation uses, it cannot meet an answer left from an earlier row.
  auto run = [&](Op op, const std::string& body, int status) -> std::string {
    const std::string lessonPath = "/education/lessons";
    answer("GET", lessonPath, body, status);
    answer("GET", lessonPath + "/l1", body, status);
    answer("POST", lessonPath, body, status);
    answer("PUT", lessonPath + "/l1", body, status);
    answer("DELETE", lessonPath + "/l1", body, status);
    answer("POST", lessonPath + "/l1/actions", body, status);
    switch (op) {
      case list:
        return outcomeOf<std::vector<LessonPtr>>([](auto c) { LessonApi::getLessons(nullptr, c); });
      case get:
        return outcomeOf<LessonPtr>([](auto c) { LessonApi::get("l1", c); });
      case create:
        return outcomeOf<LessonPtr>([&](auto c) { LessonApi::create(lesson, c); });
      case update:
        return outcomeOf<LessonPtr>([&](auto c) { LessonApi::update(lesson, c); });
      case del:
        return outcomeOf<std::string>([&](auto c) { LessonApi::delete_(lesson, c); });
      case action:
        return outcomeOf<LessonAction>(
            [](auto c) { LessonActionApi::create(LessonAction(LessonActionType::stop), "l1", c); });
      case handlerUpdate:
        return outcomeOf<ContentPtr>([&](auto c) { LessonContentHandler(lesson).update(c); });
      case handlerDelete:
        return outcomeOf<std::string>([&](auto c) { LessonContentHandler(lesson).delete_(c); });
      // Only the number of operations, never passed by the loop; it leads to the "?" below, which
      // matches no expected text.
      case opCount:
        break;
    }
    return "?";
  };
  // Each answer's results fit every operation: the element is a lesson, a text for the deletes
  // and an action for the action (built per operation below).
  struct Row {
    const char* name;
    // A function rather than a text, because the element inside "results" depends on the
    // operation.
    std::function<std::string(const std::string& element)> body;
    int status;
    // One outcome per operation, at the index given by Op.
    std::array<const char*, opCount> expected;
  };
  // The rows keep c_str() pointers into this string, so it must be declared before them and stay
  // unchanged. Unreadable JSON gives this outcome even with status 503, while a readable envelope
  // with status 500 reports the status.
  const std::string coding = "deserializationError(coding)";
  // At status 200, code 3222 is ignored by list, create and action, reported as brenvoldException
  // by the updates, and wrapped in a deserializationError by get and the deletes. At 422 the first
  // group reports the status; the others still report 3222. Missing and empty results behave
  // alike: list succeeds, get and the deletes wrap noResultReceived, and the rest report it
  // plainly.
  const std::vector<Row> rows = {
      {"3222 beside a result",
       [](auto& e) { return R"({"errors":{"3222":"outside"},"results":[)" + e + "]}"; },
       200,
       {"success", "deserializationError(brenvoldException)", "success", "brenvoldException",
        "deserializationError(brenvoldException)", "success", "brenvoldException",
        "deserializationError(brenvoldException)"}},
      {"3222 refused with 422",
       [](auto&) { return std::string(R"({"errors":{"3222":"outside"}})"); },
       422,
       {"deserializationError(status 422)", "deserializationError(brenvoldException)",
        "deserializationError(status 422)", "brenvoldException", "deserializationError(brenvoldException)",
        "deserializationError(status 422)", "brenvoldException", "deserializationError(brenvoldException)"}},
      {"other error codes are ignored",
       [](auto& e) { return R"({"errors":{"1000":"x"},"results":[)" + e + "]}"; },
       200,
       {"success", "success", "success", "success", "success", "success", "success", "success"}},
      {"no results",
       [](auto&) { return std::string(R"({"status":"OK"})"); },
       200,
       {"success", "deserializationError(noResultReceived)", "noResultReceived", "noResultReceived",
        "deserializationError(noResultReceived)", "noResultReceived", "noResultReceived",
        "deserializationError(noResultReceived)"}},
      {"empty results",
       [](auto&) { return std::string(R"({"results":[]})"); },
       200,
       {"success", "deserializationError(noResultReceived)", "noResultReceived", "noResultReceived",
        "deserializationError(noResultReceived)", "noResultReceived", "noResultReceived",
        "deserializationError(noResultReceived)"}},
      {"a record without a required key",
       [](auto& e) {
         // A leading quote marks the text element of a delete; the number 1 replaces it, which is
         // no text. The other operations get a lesson without status. That fails for the action
         // too, since it has no "actionType".
         return "{\"results\":[" + (e[0] == '"' ? std::string("1") : std::string(kLessonWithoutStatus)) + "]}";
       },
       200,
       {coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(),
        coding.c_str()}},
      {"not JSON",
       [](auto&) { return std::string("<html>busy</html>"); },
       503,
       {coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(), coding.c_str(),
        coding.c_str()}},
      {"a good envelope with status 500",
       [](auto& e) { return "{\"results\":[" + e + "]}"; },
       500,
       {"deserializationError(status 500)", "deserializationError(status 500)", "deserializationError(status 500)",
        "deserializationError(status 500)", "deserializationError(status 500)", "deserializationError(status 500)",
        "deserializationError(status 500)", "deserializationError(status 500)"}},
  };
  for (const auto& row : rows) {
    for (int o = 0; o < opCount; ++o) {
      auto op = static_cast<Op>(o);
      // The deletes decode a text, the action decodes an action and everything else a lesson, so
      // the element has to fit or the success rows would fail for the wrong reason.
      std::string element = op == del || op == handlerDelete ? R"("done")"
                            : op == action                   ? R"({"actionType":"STOP"})"
                                                             : kLessonJson;
      EXPECT_EQ(run(op, row.body(element), row.status), row.expected[o]) << row.name << " / " << kOpNames[o];
    }
  }
}

// Repeats the answer with code 3222 for the template routes and expects the same split between
// operations as for lessons.
TEST_F(EducationFacadeTest, TemplatesReport3222LikeLessons) {
  std::string body = R"({"errors":{"3222":"outside"},"results":[)" + std::string(kTemplateJson) + "]}";
  answer("GET", "/education/lesson/templates", body);
  answer("POST", "/education/lesson/templates", body);
  answer("GET", "/education/lesson/templates/t1", body);
  answer("PUT", "/education/lesson/templates/t1", body);
  // A delete needs a text in "results", so it cannot share the body above.
  answer("DELETE", "/education/lesson/templates/t1", R"({"errors":{"3222":"outside"},"results":["done"]})");
  auto t = sampleTemplate();
  EXPECT_EQ(outcomeOf<std::vector<LessonTemplate>>([](auto c) { LessonTemplateApi::getLessonTemplates(nullptr, c); }),
            "success");
  EXPECT_EQ(outcomeOf<LessonTemplate>([](auto c) { LessonTemplateApi::get("t1", c); }),
            "deserializationError(brenvoldException)");
  EXPECT_EQ(outcomeOf<LessonTemplate>([&](auto c) { LessonTemplateApi::create(t, c); }), "success");
  // Awaited directly rather than through outcomeOf, because the checks below need the error object
  // and not just its text.
  auto updated = await<Result<LessonTemplate>>([&](auto c) { LessonTemplateApi::update(t, c); });
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().kind(), ApiError::Kind::brenvoldException);
  // Ties the number 3222 in the answer to its named error code.
  EXPECT_EQ(updated.error().errorCode(), BrenvoldException::ErrorCode::lessonOutsideTimetable);
  EXPECT_EQ(outcomeOf<ContentPtr>([&](auto c) { LessonContentHandler(t).update(c); }), "brenvoldException");
  EXPECT_EQ(outcomeOf<std::string>([](auto c) { LessonTemplateApi::delete_(std::string("t1"), c); }),
            "deserializationError(brenvoldException)");
}

// Two kinds of failure before any network use: first a record without a uuid, then no endpoint to
// send to. Both must run the completion inside the call itself, with no waiting.
TEST_F(EducationFacadeTest, FailuresBeforeSendingCompleteAtOnceAndSendNothing) {
  auto noUuid = std::make_shared<Lesson>();
  LessonTemplate templateWithoutUuid;
  auto lesson = sampleLesson();
  auto t = sampleTemplate();

  // `at once`: the completion has run when the call returns.
  auto immediate = [](auto start) {
    // Stays empty unless start runs the completion before it returns; the fallback text then names
    // the problem in the failed comparison.
    std::optional<std::string> seen;
    start([&seen](auto result) { seen = outcome(result); });
    return seen.value_or("not at once");
  };
  // The endpoint is still configured at this point, so the missing uuid is the cause. The deletes
  // report it under the same name as the updates.
  EXPECT_EQ(immediate([&](auto c) { LessonApi::update(noUuid, c); }), "updateWithoutUuid");
  EXPECT_EQ(immediate([&](auto c) { LessonApi::delete_(noUuid, c); }), "updateWithoutUuid");
  EXPECT_EQ(immediate([&](auto c) { LessonTemplateApi::update(templateWithoutUuid, c); }), "updateWithoutUuid");
  EXPECT_EQ(immediate([&](auto c) { LessonTemplateApi::delete_(templateWithoutUuid, c); }), "updateWithoutUuid");
  EXPECT_EQ(immediate([&](auto c) { LessonContentHandler(noUuid).update(c); }), "updateWithoutUuid");
  EXPECT_EQ(immediate([&](auto c) { LessonContentHandler(templateWithoutUuid).delete_(c); }), "updateWithoutUuid");

  // Both sources have to go; from here on even complete records fail, with invalidEndpoint and the
  // path that could not be resolved.
  dependencies->primary.reset();
  dependencies->fallback.reset();
  EXPECT_EQ(immediate([](auto c) { LessonApi::getLessons(nullptr, c); }), "invalidEndpoint(/education/lessons)");
  EXPECT_EQ(immediate([](auto c) { LessonApi::get("l1", c); }), "invalidEndpoint(/education/lessons/l1)");
  EXPECT_EQ(immediate([&](auto c) { LessonApi::create(lesson, c); }), "invalidEndpoint(/education/lessons)");
  // An update names the collection path without the uuid, while the delete on the next line
  // includes it. Templates show the same difference below.
  EXPECT_EQ(immediate([&](auto c) { LessonApi::update(lesson, c); }), "invalidEndpoint(/education/lessons)");
  EXPECT_EQ(immediate([&](auto c) { LessonApi::delete_(lesson, c); }), "invalidEndpoint(/education/lessons/l1)");
  EXPECT_EQ(immediate([](auto c) { LessonActionApi::create(LessonAction(LessonActionType::start), "l1", c); }),
            "invalidEndpoint(/education/lessons/l1/actions)");
  EXPECT_EQ(immediate([](auto c) { LessonTemplateApi::getLessonTemplates(nullptr, c); }),
            "invalidEndpoint(/education/lesson/templates)");
  EXPECT_EQ(immediate([](auto c) { LessonTemplateApi::get("t1", c); }),
            "invalidEndpoint(/education/lesson/templates/t1)");
  EXPECT_EQ(immediate([&](auto c) { LessonTemplateApi::update(t, c); }),
            "invalidEndpoint(/education/lesson/templates)");
  EXPECT_EQ(immediate([&](auto c) { LessonTemplateApi::delete_(t, c); }),
            "invalidEndpoint(/education/lesson/templates/t1)");
  EXPECT_EQ(immediate([&](auto c) { LessonContentHandler(lesson).create(c); }), "invalidEndpoint(/education/lessons)");
  EXPECT_EQ(immediate([&](auto c) { LessonContentHandler(t).delete_(c); }),
            "invalidEndpoint(/education/lesson/templates/t1)");
  EXPECT_EQ(immediate([](auto c) { EducationApi::getCourses("u1", CourseMemberType::teacher, c); }),
            "invalidEndpoint(/education/users/u1/courses)");
  EXPECT_EQ(immediate([](auto c) { EducationApi::getCourses(c); }), "invalidEndpoint(/education)");
  // Counts over the whole test, so it covers the uuid failures as well as the endpoint failures.
  EXPECT_EQ(server.requestCount(), 0u);
}

// Here the endpoint can be resolved and the attempt itself fails, so the outcome differs from
// invalidEndpoint and is awaited instead of expected at once.
TEST_F(EducationFacadeTest, ServerGoneIsAConnectionError) {
  server.stop();
  EXPECT_EQ(outcomeOf<LessonPtr>([](auto c) { LessonApi::get("l1", c); }), "connectionError(network)");
  // The sample has a uuid, so the update passes that check and really tries to connect.
  EXPECT_EQ(outcomeOf<LessonPtr>([&](auto c) { LessonApi::update(sampleLesson(), c); }), "connectionError(network)");
  EXPECT_EQ(outcomeOf<std::vector<Course>>([](auto c) { EducationApi::getCourses(c); }), "connectionError(network)");
}

}  // namespace
}  // namespace brenvoldkit
