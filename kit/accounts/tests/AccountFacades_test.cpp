// SPDX-License-Identifier: Apache-2.0
// The account facades over real HTTP against a loopback server, and over a fake session where the
// exact transport state matters (transport failure, nothing sent).
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kit/accounts/AuthenticationApi.h"
#include "kit/accounts/CurrentAuthorizationApi.h"
#include "kit/accounts/GroupApi.h"
#include "kit/accounts/LessonScheduleSettings.h"
#include "kit/accounts/SettingApi.h"
#include "kit/accounts/UserGroupApi.h"
#include "kit/testing/FakeDependencies.h"
#include "kit/testing/LoopbackApiTest.h"
#include "kit/testing/Outcomes.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeUrlSession.h"

namespace brenvoldkit {
namespace {

using platform::NetworkError;
using platform::testing::CompletionWaiter;
using platform::testing::FakeAnswer;
using platform::testing::FakeResponse;
using platform::testing::FakeUrlSession;
using platform::testing::RecordedRequest;
using testing::describe;
using testing::FakeDependencies;

// Bodies are compared as parsed trees, so key order and spacing do not matter. Malformed text
// throws instead of giving a value that could compare equal by chance.
nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

FakeResponse reply(std::string body, int status = 200) { return FakeResponse::json(std::move(body), status); }

/// Collects log lines (debug on) for the life of the test.
class LogCapture {
 public:
  // The debug state is read before it is switched on, and the old sink is kept, so the destructor
  // can put both back.
  LogCapture() : wasDebug_(platform::Log::isDebugEnabled()) {
    platform::Log::setDebugEnabled(true);
    previous_ = platform::Log::setSink([this](const platform::LogRecord& record) {
      // Lines may be written on another thread while the test reads them, so both sides take the
      // lock.
      std::lock_guard lock(mutex_);
      lines_.push_back(record.message);
    });
  }
  ~LogCapture() {
    // The installed sink captures `this`, so it has to be replaced before the members it writes to
    // are gone.
    platform::Log::setSink(previous_);
    platform::Log::setDebugEnabled(wasDebug_);
  }
  // Gives a copy made under the lock, so a caller can walk it while further lines arrive.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  bool wasDebug_;
  platform::Log::Sink previous_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

std::size_t countContaining(const std::vector<std::string>& lines, std::string_view text) {
  std::size_t n = 0;
  // The comparison adds 1 or 0, so a line that holds the text twice still counts once.
  for (const auto& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

class LoopbackFacadesTest : public testing::LoopbackApiTest {
 protected:
  LoopbackFacadesTest() { completesOffTestThread = true; }
  platform::URLSessionConfiguration sessionConfiguration() const override {
    return platform::URLSessionConfiguration::ephemeralConfiguration();
  }

  // For tests that expect exactly one request since the server's list was last cleared. A method
  // that returns a value cannot use ASSERT, so with no request it records the failure and hands
  // back an empty request instead of reading the front of an empty list.
  RecordedRequest onlyRequest() {
    auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.front();
  }
};

// --- Facades that answer an optional record -----------------------------------------------------

/// One optional-record facade: where it goes and how to start it; the completion reports whether a
/// record came back.
struct OptionalRecordFacade {
  const char* name;
  const char* method;
  const char* path;
  // The facades answer different record types. Reducing each answer to "a record came back" lets
  // one table and one test body serve them all.
  std::function<void(std::function<void(bool)>)> start;
};

// Each row starts its facade with a completion that tests the record pointer for null. In the
// group rows the uuid in the call and the last path segment must agree, or the routed answer is
// not the one asked for.
const OptionalRecordFacade kOptionalRecordFacades[] = {
    {"Logout", "POST", "/vizaz/security/rest/auth/logout",
     [](auto done) { AuthenticationApi::logout([done](auto record) { done(record != nullptr); }); }},
    {"CurrentAuthorization", "GET", "/vizaz/system/security/currentAuthorization",
     [](auto done) { CurrentAuthorizationApi::get([done](auto record) { done(record != nullptr); }); }},
    {"GroupGet", "GET", "/vizaz/security/rest/groups/g1",
     [](auto done) { GroupApi::get("g1", [done](auto record) { done(record != nullptr); }); }},
    {"GroupSave", "PUT", "/vizaz/security/rest/groups/g1",
     [](auto done) { GroupApi::save(Group{.uuid = "g1"}, [done](auto record) { done(record != nullptr); }); }},
};

struct Answer {
  const char* name;
  int status;
  const char* body;
  // Whether a facade should give a record for this status and body.
  bool record;
};

// An object with none of the known keys still decodes, so "{}" is a record, while an empty body,
// null, a list and HTML are not. The last rows pair error statuses with objects to show that the
// status alone rules a record out.
const Answer kAnswers[] = {
    {"EmptyObject", 200, "{}", true},
    {"UnknownKeysOnly", 200, R"({"message":"ok","whatever":[1,2]})", true},
    {"EmptyBody", 200, "", false},
    {"JsonNull", 200, "null", false},
    {"EmptyList", 200, "[]", false},
    {"Html", 200, "<html>hello</html>", false},
    // An error answer is no record, even when its body would decode as one.
    {"NotFoundWithJsonObject", 404, R"({"message":"not found"})", false},
    {"UnauthorizedWithJsonObject", 401, R"({"message":"log in first"})", false},
    {"ServerErrorWithEmptyObject", 500, "{}", false},
};

// GoogleTest finds these through argument-dependent lookup, so they must stay in the namespace of
// their types. They make a failed case print its name rather than the raw bytes of the struct.
void PrintTo(const OptionalRecordFacade& f, std::ostream* os) { *os << f.name; }
void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

class OptionalRecordAnswers : public LoopbackFacadesTest,
                              public ::testing::WithParamInterface<std::tuple<OptionalRecordFacade, Answer>> {};

// The request is checked for the failing answers too: whatever comes back, the facade must have
// sent exactly one request, with the right method and path and no query.
TEST_P(OptionalRecordAnswers, RecordOnlyForADecodableSuccess) {
  const auto& [facade, answer] = GetParam();
  server.route(facade.method, facade.path, reply(answer.body, answer.status));
  auto record = await<bool>(facade.start);
  EXPECT_EQ(record, answer.record);
  auto request = onlyRequest();
  EXPECT_EQ(request.method, facade.method);
  EXPECT_EQ(request.path, facade.path);
  EXPECT_EQ(request.query, "");
}

// Combines the 4 facades with the 9 answers into 36 tests.
INSTANTIATE_TEST_SUITE_P(Accounts, OptionalRecordAnswers,
                         ::testing::Combine(::testing::ValuesIn(kOptionalRecordFacades), ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                           // Gives names such as "Logout_EmptyObject". GoogleTest requires unique
                           // names made of letters, digits and underscores, so the names in both
                           // tables have to keep to that.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// An answer whose tree would cost more than its size allows is no record, as one that is no JSON:
// a message and a long list of empty lists.
TEST_F(LoopbackFacadesTest, AnAnswerWhoseTreeWouldCostTooMuchIsNoRecord) {
  // Starts with one empty list, and the loop adds 99,999 more, which makes 100,000 lists in
  // roughly 300 kB of text. The result is well-formed JSON with a status of 200, so only the cost
  // of its tree can be the reason for refusing it.
  std::string costly = R"({"message":"Logged out","zz":[[])";
  for (int at = 1; at < 100'000; ++at) costly += ",[]";
  costly += "]}";
  for (const auto& facade : kOptionalRecordFacades) {
    SCOPED_TRACE(facade.name);
    server.route(facade.method, facade.path, reply(costly));
    EXPECT_FALSE(await<bool>(facade.start));
  }
}

TEST_F(LoopbackFacadesTest, LogoutPostsAnEmptyObjectAndReadsTheMessage) {
  LogCapture log;
  server.route("POST", "/vizaz/security/rest/auth/logout", reply(R"({"message":"bye"})"));
  auto record =
      await<std::shared_ptr<LogoutInfoWrapper>>([](auto done) { AuthenticationApi::logout(std::move(done)); });
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->message, "bye");
  // The body must be an empty object, not an empty text.
  EXPECT_EQ(parsed(onlyRequest().body), nlohmann::json::object());
  // The capture has debug lines on, so a count of 0 shows that a logout leaves no line with its
  // path, unlike the group calls below.
  EXPECT_EQ(countContaining(log.lines(), "/vizaz/security/rest/auth/logout"), 0u);
}

/// A session with its own cookie store.
class LoopbackCookiesTest : public testing::LoopbackApiTest {
 protected:
  platform::URLSessionConfiguration sessionConfiguration() const override {
    auto configuration = platform::URLSessionConfiguration::defaultConfiguration();
    // The session uses the fixture's own store, so a test can fill and clear it. The store is
    // mutable because this const override hands out a non-const pointer to it.
    configuration.httpCookieStorage = &cookies;
    return configuration;
  }
  mutable platform::HTTPCookieStorage cookies;
};

TEST_F(LoopbackCookiesTest, LogoutSendsTheSessionCookieEvenWhenTheStoreIsClearedRightAfterStarting) {
  server.route("POST", "/vizaz/security/rest/auth/logout", reply(R"({"message":"bye"})"));
  // The cookie is set for the server's own address with the path "/", so it applies to the logout
  // path as well.
  cookies.setCookiesFromResponse({"JSESSIONID=s3cr3t; Path=/"}, *platform::URL::fromString(server.baseUrl() + "/"));
  auto record = await<std::shared_ptr<LogoutInfoWrapper>>([this](auto done) {
    AuthenticationApi::logout(std::move(done));
    cookies.deleteAllCookies();  // as the application's logout does at once
  });
  ASSERT_NE(record, nullptr);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The store was already empty once the call had returned, so the cookie can only be here if it
  // was taken while the request was being started.
  EXPECT_EQ(requests.front().header("Cookie"), "JSESSIONID=s3cr3t");
}

TEST_F(LoopbackFacadesTest, CurrentAuthorizationDecodesTheWholeAnswerAndLogsOnlyTheRequest) {
  LogCapture log;
  server.route("GET", "/vizaz/system/security/currentAuthorization", reply(R"({
      "user": {"uuid": "u1", "name": "ada", "givenName": "Ada", "surname": "Lovelace", "createdDate": 0},
      "organization": {"name": "School", "uniqueName": "school", "passwordPolicy": {"minimumPasswordLength": 8}},
      "roles": [{"name": "EDUCATION_USER", "type": "GROUP"}, {"name": "X", "type": "MACHINE"}, {"name": "Y"}],
      "permissions": [], "licenseInfos": {"licenseModelName": "EDU"},
      "serverFeatures": ["OTHER", "MULTIPLE_VPP_TOKENS"]})"));
  auto info = await<std::shared_ptr<UserInfoWrapper>>([](auto done) { CurrentAuthorizationApi::get(std::move(done)); });
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->user, nullptr);
  EXPECT_EQ(info->user->fullName(), "Ada Lovelace");
  // 978307200 is the count of seconds from 1 January 1970 to 1 January 2001 UTC, so a date of 0 in
  // the answer is exactly this moment.
  EXPECT_EQ(info->user->createdDate, platform::Clock::Wall{std::chrono::seconds{978307200}});
  ASSERT_NE(info->organization, nullptr);
  EXPECT_EQ(info->organization->uniqueName, "school");
  EXPECT_EQ(info->organization->passwordPolicy->minimumPasswordLength, 8);
  EXPECT_EQ(info->organization->passwordPolicy->maximumPasswordAge, std::nullopt);
  ASSERT_EQ(info->roles->size(), 3u);
  // The three roles cover the three readings of a kind: a known text, a text outside the table,
  // which becomes `unknown`, and a missing key, which stays absent.
  EXPECT_EQ((*info->roles)[0].type, RoleType::group);
  EXPECT_EQ((*info->roles)[1].type, RoleType::unknown);
  EXPECT_EQ((*info->roles)[2].type, std::nullopt);
  // An empty list in the answer stays an empty list, while a key that is missing, as on the next
  // line, gives no value.
  EXPECT_EQ(info->permissions, std::vector<std::string>{});
  EXPECT_EQ(info->activeFeatureToggles, std::nullopt);
  EXPECT_TRUE(info->hasFeature(UserInfoWrapper::ServerFeature::multipleVppTokens));

  const auto url = server.url("/vizaz/system/security/currentAuthorization");
  auto lines = log.lines();
  EXPECT_EQ(countContaining(lines, "Sending request GET '" + url + "'"), 1u);
  // The request is logged once, but there must be no line about its answer; the group test below
  // expects both.
  EXPECT_EQ(countContaining(lines, "received"), 0u);
}

TEST_F(LoopbackFacadesTest, GroupGetReadsKindsAndDates) {
  LogCapture log;
  server.route("GET", "/vizaz/security/rest/groups/g1", reply(R"({
      "uuid": "g1", "type": "GROUP", "groupType": "SYSTEM_GROUP", "groupSubtype": "CLASS_TEACHER",
      "members": [], "membersObjects": [{"uuid": "u1", "type": "USER", "groupSubtype": "STUDENT"}],
      "createdDate": 0, "modifiedDate": -1.5})"));
  auto group = await<std::shared_ptr<Group>>([](auto done) { GroupApi::get("g1", std::move(done)); });
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->groupType, GroupType::systemGroup);
  // "CLASS_TEACHER" is not a known subtype and is read as `unknown` without failing the group,
  // while the member's "STUDENT" below is recognised.
  EXPECT_EQ(group->groupSubtype, GroupSubtype::unknown);
  EXPECT_EQ(group->members, std::vector<std::string>{});
  EXPECT_EQ(group->roles, std::nullopt);
  EXPECT_EQ(group->membersObjects->at(0).groupSubtype, GroupSubtype::student);
  const platform::Clock::Wall reference{std::chrono::seconds{978307200}};
  EXPECT_EQ(group->createdDate, reference);
  // Dates may be negative and fractional: -1.5 is one and a half seconds before the start of 2001.
  EXPECT_EQ(group->modifiedDate, reference - std::chrono::milliseconds{1500});

  const auto url = server.url("/vizaz/security/rest/groups/g1");
  auto lines = log.lines();
  EXPECT_EQ(countContaining(lines, "Sending request GET '" + url + "'"), 1u);
  EXPECT_EQ(countContaining(lines, "Request GET '" + url + "' received response with status code 200"), 1u);
}

TEST_F(LoopbackFacadesTest, GroupSaveSendsTheWholeGroupAndReadsTheAnswer) {
  // The handler echoes the body it received with a version added. The version proves that the
  // result is read from the answer and not from the group passed in.
  server.route("PUT", "/vizaz/security/rest/groups/g1", [](const RecordedRequest& request) {
    auto group = parsed(request.body);
    group["version"] = 2;
    return reply(group.dump());
  });
  Group group{.uuid = "g1", .groupType = GroupType::unknown, .members = std::vector<std::string>{"u1"}};
  group.createdDate = platform::Clock::Wall{std::chrono::seconds{978307200}};
  auto saved = await<std::shared_ptr<Group>>([&](auto done) { GroupApi::save(group, std::move(done)); });
  // Members without a value must not appear in the body at all, not even as null. The `unknown`
  // kind is written as its text, and the date 978307200 goes back to 0.0.
  EXPECT_EQ(parsed(onlyRequest().body),
            parsed(R"({"uuid":"g1","groupType":"unknown","members":["u1"],"createdDate":0.0})"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->version, 2);
  EXPECT_EQ(saved->members, group.members);
  EXPECT_EQ(saved->createdDate, group.createdDate);
}

TEST_F(LoopbackFacadesTest, GroupSaveOfOnlyAUuidSendsOnlyThatKey) {
  server.route("PUT", "/vizaz/security/rest/groups/g1", reply("{}"));
  await<std::shared_ptr<Group>>([](auto done) { GroupApi::save(Group{.uuid = "g1"}, std::move(done)); });
  // Comparing the whole tree means that any further key, even one holding null, would fail here.
  EXPECT_EQ(parsed(onlyRequest().body), parsed(R"({"uuid":"g1"})"));
}

// --- User-group lookup ----------------------------------------------------------------------------

TEST_F(LoopbackFacadesTest, UserGroupLookupPostsTheUuidsAndKeepsTheAnswersOrder) {
  LogCapture log;
  // The answer's order b, a, c differs from the sorted order of the set that was sent, so a client
  // that sorted or matched the results would be noticed.
  server.route("POST", "/brenvold/api/v1/usergroup", reply(R"({"total": 3, "results": [
      {"uuid": "b", "name": "Teachers", "type": "GROUP"},
      {"uuid": "a", "name": "Ada", "type": "USER"},
      {"uuid": "c", "type": "DEVICE"}]})"));
  auto list = await<std::vector<UserGroupInfo>>([](auto done) {
    // The quote inside the second uuid checks that the hand-written body escapes its texts;
    // unescaped, it would end the string early and the body would not parse.
    UserGroupApi::retrieve({"a", "b\"c"}, std::move(done));
  });
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (UserGroupInfo{"b", "Teachers", RoleType::group}));
  EXPECT_EQ(list[1], (UserGroupInfo{"a", "Ada", RoleType::user}));
  // A missing name stays absent, and the kind "DEVICE", which is not in the table, is read as
  // `unknown`.
  EXPECT_EQ(list[2], (UserGroupInfo{"c", std::nullopt, RoleType::unknown}));

  auto body = parsed(onlyRequest().body);
  ASSERT_EQ(body.size(), 1u);
  auto values = body.at("values").get<std::vector<std::string>>();
  // The order of the uuids is not checked, so they are compared as sets. A set would hide a
  // repeated uuid, which is why the size is checked as well.
  EXPECT_EQ(std::set<std::string>(values.begin(), values.end()), (std::set<std::string>{"a", "b\"c"}));
  EXPECT_EQ(values.size(), 2u);

  const auto url = server.url("/brenvold/api/v1/usergroup");
  EXPECT_EQ(countContaining(log.lines(), "Sending request POST '" + url + "'"), 1u);
  EXPECT_EQ(countContaining(log.lines(), "Request POST '" + url + "' received response"), 1u);
}

// An empty set is not a shortcut: the request still goes out with an empty list, and whatever
// results the server gives are passed on.
TEST_F(LoopbackFacadesTest, UserGroupLookupOfNoUuidsStillPosts) {
  server.route("POST", "/brenvold/api/v1/usergroup", reply(R"({"results": [{"uuid": "x"}]})"));
  auto list = await<std::vector<UserGroupInfo>>([](auto done) { UserGroupApi::retrieve({}, std::move(done)); });
  EXPECT_EQ(list, std::vector<UserGroupInfo>{UserGroupInfo{"x"}});
  EXPECT_EQ(parsed(onlyRequest().body), parsed(R"({"values":[]})"));
}

TEST_F(LoopbackFacadesTest, UserGroupLookupFailuresGiveAnEmptyList) {
  const Answer answers[] = {
      {"NoResults", 200, R"({"total":0})", false},
      {"NotAnEnvelope", 200, "[]", false},
      {"ElementOfWrongShape", 200, R"({"results":[{"uuid":"a","name":5}]})", false},
      {"Html", 502, "<html>bad gateway</html>", false},
      // An error answer whose body is an envelope with results is still a failure.
      {"ServerErrorEnvelope", 500, R"({"results":[{"uuid":"a"}]})", false},
  };
  for (const auto& answer : answers) {
    // Every round uses the same method and path, so the new answer has to take the place of the
    // one before. The name printed with a failure tells which row it was.
    server.route("POST", "/brenvold/api/v1/usergroup", reply(answer.body, answer.status));
    auto list = await<std::vector<UserGroupInfo>>([](auto done) { UserGroupApi::retrieve({"a"}, std::move(done)); });
    EXPECT_TRUE(list.empty()) << answer.name;
  }
}

// --- Settings --------------------------------------------------------------------------------------

TEST_F(LoopbackFacadesTest, LessonScheduleIsAListGetOfItsType) {
  server.route("GET", "/brenvold/api/v1/settings/LESSON_SCHEDULE", reply(R"({"results": [
      {"type": "LESSON_SCHEDULE", "uuid": "s1", "organizationUuid": "o1", "timeZoneId": "Europe/Zurich",
       "lessonScheduleHours": [{"name": "1", "startTime": "08:15", "endTime": "09:00"}]}]})"));
  auto result = await<Result<std::vector<LessonScheduleSettings>>>([](auto done) {
    SettingApi::getSettings<LessonScheduleSettings>(SettingsType::lessonSchedule, std::move(done));
  });
  ASSERT_TRUE(result) << describe(result.error());
  ASSERT_EQ(result.value().size(), 1u);
  const auto& schedule = result.value()[0];
  EXPECT_EQ(schedule.uuid, "s1");
  // The kind comes from the record class, not from the "type" key in the answer.
  EXPECT_EQ(schedule.type(), SettingsType::lessonSchedule);
  ASSERT_EQ(schedule.lessonScheduleHours.size(), 1u);
  // "08:15" is read into hour 8 and minute 15.
  EXPECT_EQ(schedule.lessonScheduleHours[0].startTime(), (LessonScheduleHour::TimeOfDay{8, 15}));
  EXPECT_EQ(onlyRequest().query, "");
}

// The `unknown` kind is not refused by the client: its text "unknown" becomes the last path
// segment. An answer without "results" then counts as a success with an empty list.
TEST_F(LoopbackFacadesTest, SettingsOfUnknownTypeAskForItsText) {
  server.route("GET", "/brenvold/api/v1/settings/unknown", reply("{}"));
  auto result = await<Result<std::vector<LessonScheduleSettings>>>(
      [](auto done) { SettingApi::getSettings<LessonScheduleSettings>(SettingsType::unknown, std::move(done)); });
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_TRUE(result.value().empty());
  EXPECT_EQ(onlyRequest().path, "/brenvold/api/v1/settings/unknown");
}

// The rows show which error wins. A body that cannot be decoded gives the coding error even with
// status 404, and the status is reported only when the body itself is readable, as with 500 and an
// empty list.
TEST_F(LoopbackFacadesTest, SettingsFailures) {
  const struct {
    int status;
    const char* body;
    const char* outcome;
  } cases[] = {
      {200, R"({"results":[{"uuid":"s1"}]})", "deserializationError(coding)"},
      {500, R"({"results":[]})", "deserializationError(status 500)"},
      {404, "<html/>", "deserializationError(coding)"},
  };
  for (const auto& c : cases) {
    server.route("GET", "/brenvold/api/v1/settings/LESSON_SCHEDULE", reply(c.body, c.status));
    auto result = await<Result<std::vector<LessonScheduleSettings>>>([](auto done) {
      SettingApi::getSettings<LessonScheduleSettings>(SettingsType::lessonSchedule, std::move(done));
    });
    EXPECT_EQ(result ? "success" : describe(result.error()), c.outcome) << c.body;
  }
}

constexpr const char* kCustomLoginPath = "/brenvold/api/v1/settings/customLoginSettings";

TEST_F(LoopbackFacadesTest, CustomLoginSettingsGoToTheTypedServerWithTheUserAsQuery) {
  dependencies->primary = "https://session.example";  // not where this request goes
  server.route("GET", kCustomLoginPath, reply(R"({
      "organizationName": "School", "customLogoAvailable": true, "ssoAvailable": true,
      "loginProviders": [{"providerName": "Campus", "providerValue": "campus", "providerType": "SAML2"},
                         {"providerName": "Other", "providerValue": "x", "providerType": "KERBEROS"}]})"));
  const struct {
    std::optional<std::string> user;
    const char* query;
  } cases[] = {
      {std::nullopt, ""},
      {"ada", "userId=ada"},
      {"", "userId="},
      {"a b+c&d=e#f", "userId=a%20b%2Bc%26d%3De%23f"},
  };
  for (const auto& c : cases) {
    // `onlyRequest` expects a single request, so those of the earlier rounds have to be dropped
    // first.
    server.clearRequests();
    auto result = await<Result<CustomLoginSettings>>(
        [&](auto done) { SettingApi::getCustomLoginSettings(server.baseUrl(), c.user, std::move(done)); });
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result.value().organizationName, "School");
    ASSERT_EQ(result.value().loginProviders.size(), 2u);
    EXPECT_EQ(result.value().loginProviders[0].providerType, LoginProviderType::saml2);
    // "KERBEROS" is not a known provider type; the provider stays in the list with the fallback
    // type instead of being dropped.
    EXPECT_EQ(result.value().loginProviders[1].providerType, LoginProviderType::fallback);
    auto request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query, c.query) << c.user.value_or("(none)");
    // The request made for the login screen must not carry the device key header.
    EXPECT_EQ(request.header("Brenvold-Device-Key"), std::nullopt);
  }
}

// The rows with status 200 each break one rule: "ssoAvailable" is missing, "loginProviders" is
// null, or a provider has no "providerType". As with the typed settings, an unreadable body gives
// the coding error before the status is considered.
TEST_F(LoopbackFacadesTest, CustomLoginSettingsFailures) {
  const struct {
    int status;
    const char* body;
    const char* outcome;
  } cases[] = {
      {200, R"({"customLogoAvailable":false,"loginProviders":[]})", "deserializationError(coding)"},
      {200, R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":null})",
       "deserializationError(coding)"},
      {200,
       R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[{"providerName":"a","providerValue":"b"}]})",
       "deserializationError(coding)"},
      {404, "not found", "deserializationError(coding)"},
      // An error answer is a failure even when its body is a valid record.
      {500, R"({"customLogoAvailable":false,"ssoAvailable":true,"loginProviders":[]})",
       "deserializationError(status 500)"},
  };
  for (const auto& c : cases) {
    server.route("GET", kCustomLoginPath, reply(c.body, c.status));
    auto result = await<Result<CustomLoginSettings>>(
        [&](auto done) { SettingApi::getCustomLoginSettings(server.baseUrl(), std::nullopt, std::move(done)); });
    EXPECT_EQ(result ? "success" : describe(result.error()), c.outcome) << c.body;
  }
}

// --- Transport states and requests that are never sent ---------------------------------------------

class FakeSessionFacadesTest : public ::testing::Test {
 protected:
  // The log is silenced, and the fake session is in place before the dependencies are handed over.
  // The object stays shared with the fixture, so a test can still change the server afterwards and
  // the next request sees it.
  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    dependencies->primary = "https://server.example";
    dependencies->session = session;
    setupBrenvoldApi(dependencies);
  }
  // Puts the old sink back so that the silence does not carry over into other tests.
  void TearDown() override { platform::Log::setSink(previousSink_); }

  std::string sentUrl(std::size_t index = 0) {
    auto calls = session->calls();
    // A missing call gives "(none)", so the failed comparison shows that nothing was sent instead
    // of the test reading past the end.
    return index < calls.size() ? calls[index].request.url().absoluteString() : "(none)";
  }

  std::shared_ptr<FakeDependencies> dependencies = std::make_shared<FakeDependencies>();
  std::shared_ptr<FakeUrlSession> session = std::make_shared<FakeUrlSession>();

 private:
  platform::Log::Sink previousSink_;
};

TEST_F(FakeSessionFacadesTest, TransportFailureGivesNoRecordOrAnEmptyList) {
  // Every request from here on fails as if the host could not be reached, so no status or body is
  // involved.
  session->setAutoAnswer(FakeAnswer::failure(NetworkError(NetworkError::Kind::cannotConnectToHost)));
  for (const auto& facade : kOptionalRecordFacades) {
    CompletionWaiter<bool> waiter;
    facade.start(waiter.callback());
    auto values = waiter.wait();
    ASSERT_TRUE(values) << facade.name;
    EXPECT_FALSE(std::get<0>(*values)) << facade.name;
  }
  CompletionWaiter<std::vector<UserGroupInfo>> lookup;
  UserGroupApi::retrieve({"a"}, lookup.callback());
  auto values = lookup.wait();
  ASSERT_TRUE(values);
  EXPECT_TRUE(std::get<0>(*values).empty());
}

TEST_F(FakeSessionFacadesTest, WithoutServerNothingIsSentAndTheCompletionRunsBeforeReturning) {
  dependencies->primary.reset();
  for (const auto& facade : kOptionalRecordFacades) {
    CompletionWaiter<bool> waiter;
    facade.start(waiter.callback());
    // `called` is checked before any waiting, since waiting first would also accept a completion
    // that came later from another thread.
    ASSERT_TRUE(waiter.called()) << facade.name;
    EXPECT_FALSE(std::get<0>(*waiter.wait())) << facade.name;
  }
  CompletionWaiter<std::vector<UserGroupInfo>> lookup;
  UserGroupApi::retrieve({"a"}, lookup.callback());
  ASSERT_TRUE(lookup.called());
  EXPECT_TRUE(std::get<0>(*lookup.wait()).empty());

  CompletionWaiter<Result<std::vector<LessonScheduleSettings>>> settings;
  SettingApi::getSettings<LessonScheduleSettings>(SettingsType::lessonSchedule, settings.callback());
  ASSERT_TRUE(settings.called());
  // The error carries the path as `getSettings` passed it on, without the API prefix that is added
  // for the request.
  EXPECT_EQ(describe(std::get<0>(*settings.wait()).error()), "invalidEndpoint(/settings/LESSON_SCHEDULE)");

  EXPECT_TRUE(session->calls().empty());
}

TEST_F(FakeSessionFacadesTest, FallbackServerIsUsedWithoutPrimary) {
  dependencies->primary.reset();
  dependencies->fallback = "https://fallback.example";
  // Started without a completion, which the facades have to accept.
  CurrentAuthorizationApi::get();
  EXPECT_EQ(sentUrl(), "https://fallback.example/vizaz/system/security/currentAuthorization");
}

TEST_F(FakeSessionFacadesTest, ServerPathsAreAppendedUnchanged) {
  // The slash at the end of the server address is kept, so the joined addresses contain "//". The
  // address is neither trimmed nor normalised before the path is added.
  dependencies->primary = "https://server.example/mdm/";
  CurrentAuthorizationApi::get();
  AuthenticationApi::logout();
  GroupApi::get("g1");
  UserGroupApi::retrieve({});
  EXPECT_EQ(sentUrl(0), "https://server.example/mdm//vizaz/system/security/currentAuthorization");
  EXPECT_EQ(sentUrl(1), "https://server.example/mdm//vizaz/security/rest/auth/logout");
  EXPECT_EQ(sentUrl(2), "https://server.example/mdm//vizaz/security/rest/groups/g1");
  EXPECT_EQ(sentUrl(3), "https://server.example/mdm//brenvold/api/v1/usergroup");
  // All four requests must have the same timeout of 60 seconds.
  for (const auto& call : session->calls()) EXPECT_EQ(call.request.timeoutInterval(), platform::Seconds(60));
}

// A slash in the uuid is escaped so that it cannot start a new segment, and "?" and "#" so that
// they do not begin a query or fragment. Dots are escaped when they are the whole segment, because
// a plain ".." would mean the parent path; in "a/../b" the escaped slashes already make them
// ordinary text.
TEST_F(FakeSessionFacadesTest, GroupUuidIsOnePathSegment) {
  const struct {
    const char* uuid;
    const char* url;
  } cases[] = {
      {"g 1", "https://server.example/vizaz/security/rest/groups/g%201"},
      {"a/../b", "https://server.example/vizaz/security/rest/groups/a%2F..%2Fb"},
      {"..", "https://server.example/vizaz/security/rest/groups/%2E%2E"},
      {"x?y#z", "https://server.example/vizaz/security/rest/groups/x%3Fy%23z"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GroupApi::get(cases[i].uuid);
    // The session keeps all its calls, so the request of round i is found at index i.
    EXPECT_EQ(sentUrl(i), cases[i].url) << cases[i].uuid;
  }
}

// The uuid is part of the path, so without it there is no address to send to. The completion gets
// nullptr before `save` returns.
TEST_F(FakeSessionFacadesTest, GroupSaveWithoutUuidSendsNothing) {
  CompletionWaiter<std::shared_ptr<Group>> waiter;
  GroupApi::save(Group{.name = "Teachers"}, waiter.callback());
  ASSERT_TRUE(waiter.called());
  EXPECT_EQ(std::get<0>(*waiter.wait()), nullptr);
  EXPECT_TRUE(session->calls().empty());
}

TEST_F(FakeSessionFacadesTest, TextThatIsNotUtf8IsSentWithReplacementCharacters) {
  // Neither byte can occur in UTF-8, so each becomes one replacement character: two bytes in, two
  // characters out.
  const std::string notUtf8 = "\xff\xfe";
  UserGroupApi::retrieve({notUtf8});
  GroupApi::save(Group{.uuid = "g1", .name = notUtf8});
  auto calls = session->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(platform::stringFromData(*calls[0].uploadBody), "{\"values\":[\"\uFFFD\uFFFD\"]}");
  // Only the name is searched for, so the check does not depend on the rest of the group's body.
  EXPECT_NE(platform::stringFromData(*calls[1].uploadBody).find("\"name\":\"\uFFFD\uFFFD\""), std::string::npos);
}

TEST_F(FakeSessionFacadesTest, UploadsTravelWithTheTaskNotTheRequest) {
  AuthenticationApi::logout();
  GroupApi::save(Group{.uuid = "g1"});
  UserGroupApi::retrieve({"a"});
  auto calls = session->calls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.kind, FakeUrlSession::Kind::upload);
    // The body is given to the upload task, and the request's own body must stay unset.
    EXPECT_EQ(call.request.httpBody(), std::nullopt);
  }
  EXPECT_EQ(calls[0].request.httpMethod(), "POST");
  EXPECT_EQ(platform::stringFromData(*calls[0].uploadBody), "{}");
  EXPECT_EQ(calls[1].request.httpMethod(), "PUT");
  EXPECT_EQ(calls[2].request.httpMethod(), "POST");
}

TEST_F(FakeSessionFacadesTest, CustomLoginSettingsUrl) {
  SettingApi::getCustomLoginSettings("https://typed.example/", std::nullopt, [](auto) {});
  // The typed address is used as it stands, so its slash at the end leads to "//" here too.
  EXPECT_EQ(sentUrl(), "https://typed.example//brenvold/api/v1/settings/customLoginSettings");

  CompletionWaiter<Result<CustomLoginSettings>> waiter;
  // The blank in the host means the text gives no URL, so the completion has run before the call
  // returns.
  SettingApi::getCustomLoginSettings("https://typed example", "ada", waiter.callback());
  ASSERT_TRUE(waiter.called());
  EXPECT_EQ(describe(std::get<0>(*waiter.wait()).error()), "invalidEndpoint(/settings/customLoginSettings)");
  // The one call is the request from the start of this test; the second attempt added none.
  EXPECT_EQ(session->calls().size(), 1u);
}

TEST_F(FakeSessionFacadesTest, CustomLoginSettingsWithoutBody) {
  session->setAutoAnswer(FakeAnswer{std::nullopt, 200, {}, std::nullopt});
  CompletionWaiter<Result<CustomLoginSettings>> waiter;
  SettingApi::getCustomLoginSettings("https://typed.example", std::nullopt, waiter.callback());
  auto values = waiter.wait();
  ASSERT_TRUE(values);
  // A status of 200 with no data at all has its own error, distinct from the coding error for a
  // body that cannot be read.
  EXPECT_EQ(describe(std::get<0>(*values).error()), "deserializationError(noDataReceived)");
}

}  // namespace
}  // namespace brenvoldkit
