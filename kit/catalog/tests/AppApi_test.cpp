// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogTesting.h"
#include "RecordTesting.h"
#include "kit/catalog/AppApi.h"
#include "kit/core/Filter.h"
#include "platform/foundation/URLComponents.h"
#include "platform/testing/FakeUrlSession.h"

namespace brenvoldkit {
namespace {

using platform::URLQueryItem;
using platform::testing::CompletionWaiter;
using platform::testing::FakeResponse;
using testing::answer;
using testing::describe;
using testing::unordered;

// Drives AppApi against a scripted HTTP server and checks both sides of an exchange: the request
// that went out and the result given to the completion. A typical test sets a route, awaits the
// call and then reads the recorded requests, which are complete once the answer has come. Failures
// are compared as the short texts that describe makes of them. The last test puts a fake session
// in place of the server, because it checks the URL in its percent-encoded form.
constexpr const char* kTwoApps = R"({"total":2,"results":[
    {"uuid":"a1","type":"NATIVE","defaultName":"Mail","creationDate":9007199254740993,
     "allowedAppOperations":["READ_APP","TELEPORT"],
     "versions":[{"uuid":"v1","releaseStatus":"RELEASE","name":{"de_DE":"Post"}}]},
    {"uuid":"a2","type":"WEBCLIP","platforms":[]}]})";

// Puts the recorded query behind a dummy host and parses it back into decoded items, so tests
// compare names and values and not their escaping. An empty query and one that can't be parsed
// both give an empty list.
std::vector<URLQueryItem> queryItems(const platform::testing::RecordedRequest& request) {
  if (request.query.empty()) return {};
  auto components = platform::URLComponents::fromString("http://h/?" + request.query);
  return components && components->queryItems() ? *components->queryItems() : std::vector<URLQueryItem>{};
}

// The text that webclipFilter has to become in the "filter" item; change the two together. The "&"
// in the value would end the item early if it were sent unescaped, so a match after parsing shows
// that it was encoded.
const std::string kFilterJson = R"({"type":"string","fieldName":"type","value":"WEBCLIP & more"})";

std::shared_ptr<Filter> webclipFilter() { return std::make_shared<StringFilter>("type", "WEBCLIP & more"); }

class AppApiTest : public testing::CatalogServerTest {};

TEST_F(AppApiTest, GetAppsSendsOnlyTheFilterAndDecodesTheList) {
  server.route("GET", "/brenvold/api/v1/apps", answer(kTwoApps));
  // await returns what AppApi hands to `done`, so the recorded requests may be read after this
  // statement.
  auto result = await<Result<std::vector<BrenvoldApp>>>([&](auto done) { AppApi::getApps(webclipFilter(), done); });

  ASSERT_TRUE(result) << describe(result);
  ASSERT_EQ(result.value().size(), 2u);
  const auto& mail = result.value()[0];
  EXPECT_EQ(mail.uuid, "a1");
  // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold. Decoding by way of a
  // double would give 9007199254740992.
  EXPECT_EQ(mail.creationDate, std::int64_t{9007199254740993});
  // "TELEPORT" is no known operation. It becomes `unknown` and keeps its place, so the list still
  // has two elements.
  EXPECT_EQ(mail.allowedAppOperations,
            (std::vector{BrenvoldAppStoreOperation::readApp, BrenvoldAppStoreOperation::unknown}));
  ASSERT_EQ(mail.versions->size(), 1u);
  EXPECT_EQ((*mail.versions)[0].name->at("de_DE"), "Post");
  // The first app has no "platforms" key and the second has `[]`. The two must stay apart: no
  // value against an empty list.
  EXPECT_FALSE(mail.platforms.has_value());
  EXPECT_TRUE(result.value()[1].platforms.has_value());
  EXPECT_FALSE(result.value()[1].versions.has_value());

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The whole list of items is compared, so a "locale" item sent along would fail here.
  EXPECT_EQ(queryItems(requests[0]), (std::vector<URLQueryItem>{{"filter", kFilterJson}}));
  EXPECT_EQ(requests[0].header("Brenvold-Device-Key"), "device-key-secret");
  EXPECT_EQ(requests[0].header("Accept"), "application/json; charset=utf-8");
}

TEST_F(AppApiTest, ListReadsSendTheirQueryItemsInOrder) {
  struct Row {
    const char* name;
    const char* path;
    // Starts one read and reports just success or failure, so that reads with different record
    // types fit into one table.
    std::function<void(std::function<void(bool)>)> call;
    std::vector<URLQueryItem> expected;
  };
  // Wraps a bool callback as a completion. The inner lambda is generic because the Result type
  // differs from row to row.
  auto ok = [](auto done) { return [done](const auto& result) { done(static_cast<bool>(result)); }; };
  const std::vector<Row> rows = {
      {"apps without filter", "/brenvold/api/v1/apps", [&](auto done) { AppApi::getApps(nullptr, ok(done)); }, {}},
      {"base info with locale and filter",
       "/brenvold/api/v1/apps/baseInfo",
       [&](auto done) { AppApi::getAppsBaseInfo(webclipFilter(), "de_DE", ok(done)); },
       {{"locale", "de_DE"}, {"filter", kFilterJson}}},
      {"base info with locale only",
       "/brenvold/api/v1/apps/baseInfo",
       [&](auto done) { AppApi::getAppsBaseInfo(nullptr, "en_US", ok(done)); },
       {{"locale", "en_US"}}},
      {"system apps",
       "/brenvold/api/v1/apps/ios/systemApps",
       [&](auto done) { AppApi::getIosSystemApps(ok(done)); },
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The server lives through the whole table. Without clearing, the second row would find two
    // requests where it expects one.
    server.clearRequests();
    server.route("GET", row.path, answer(R"({"results":[]})"));
    CompletionWaiter<bool> done;
    row.call(done.callback());
    auto values = done.wait();
    // The wait may end without a value if the completion never came, so this has to hold before
    // the tuple is read.
    ASSERT_TRUE(values);
    EXPECT_TRUE(std::get<0>(*values));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, row.path);
    // Order counts in this comparison: "locale" has to come before "filter".
    EXPECT_EQ(queryItems(requests[0]), row.expected);
  }
}

TEST_F(AppApiTest, BaseInfoAndSystemAppsDecodeTheirRecords) {
  server.route("GET", "/brenvold/api/v1/apps/baseInfo",
               answer(R"({"results":[{"uuid":"w","type":"WEBCLIP","webClipUrl":"https://w","name":"W"}]})"));
  server.route("GET", "/brenvold/api/v1/apps/ios/systemApps",
               answer(R"({"results":[{"identifier":"CAMERA","localizedNames":{"en_US":"Camera"}},{}]})"));
  auto infos =
      await<Result<std::vector<AppBaseInfo>>>([&](auto done) { AppApi::getAppsBaseInfo(nullptr, std::nullopt, done); });
  ASSERT_TRUE(infos) << describe(infos);
  ASSERT_EQ(infos.value().size(), 1u);
  EXPECT_EQ(infos.value()[0].webClipUrl, "https://w");
  EXPECT_EQ(infos.value()[0].type, AppType::webclip);

  auto items = await<Result<std::vector<IosSystemAppItem>>>([&](auto done) { AppApi::getIosSystemApps(done); });
  ASSERT_TRUE(items) << describe(items);
  // The empty object counts as an item without identifier; it is neither dropped nor a reason to
  // fail the list.
  ASSERT_EQ(items.value().size(), 2u);
  EXPECT_EQ(items.value()[0].identifier, "CAMERA");
  EXPECT_FALSE(items.value()[1].identifier.has_value());
}

// List reads are lenient about the envelope and strict about the records. Missing "results" give
// an empty list and "errors" is ignored, but one wrongly typed record fails the whole list, and
// status 500 fails it even with two good records.
TEST_F(AppApiTest, ListAnswersAndTheirFailures) {
  struct Row {
    const char* name;
    FakeResponse answer;
    std::string expected;  // "success:<count>" or the failure
  };
  const Row rows[] = {
      {"results", answer(kTwoApps), "success:2"},
      {"envelope without results", answer(R"({"total":0})"), "success:0"},
      {"errors are not looked at", answer(R"({"errors":{"3222":"x"},"results":[{}]})"), "success:1"},
      {"a wrongly typed app fails the answer", answer(R"({"results":[{"uuid":1}]})"), "deserializationError(coding)"},
      {"not JSON", answer("<html>"), "deserializationError(coding)"},
      {"error status with results", answer(kTwoApps, 500), "deserializationError(status 500)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one path, so the answer set last has to replace the one before it.
    server.route("GET", "/brenvold/api/v1/apps", row.answer);
    auto result = await<Result<std::vector<BrenvoldApp>>>([&](auto done) { AppApi::getApps(nullptr, done); });
    EXPECT_EQ(result ? "success:" + std::to_string(result.value().size()) : describe(result), row.expected);
  }
}

TEST_F(AppApiTest, GetReadsOneApp) {
  // The answer holds two apps. Reading one app uses the same envelope as the list and hands over
  // the first record.
  server.route("GET", "/brenvold/api/v1/apps/a1", answer(kTwoApps));
  auto result = await<Result<BrenvoldApp>>([&](auto done) { AppApi::get("a1", done); });
  ASSERT_TRUE(result) << describe(result);
  EXPECT_EQ(result.value().uuid, "a1");
}

// Unlike a list read, reading one app needs a record: `[]` and `{}` both end in noResultReceived,
// and "errors" fails the call even though a record is there. The reason is wrapped in
// deserializationError here, while create and update report noResultReceived bare.
TEST_F(AppApiTest, GetWrapsEveryDecodingFailure) {
  struct Row {
    const char* name;
    FakeResponse answer;
    const char* expected;
  };
  const Row rows[] = {
      {"empty results", answer(R"({"results":[]})"), "deserializationError(noResultReceived)"},
      {"no results", answer("{}"), "deserializationError(noResultReceived)"},
      {"lesson outside timetable", answer(R"({"errors":{"3222":"x"},"results":[{}]})"),
       "deserializationError(brenvoldException)"},
      {"wrong type", answer(R"({"results":[{"fullScreen":"no"}]})"), "deserializationError(coding)"},
      {"error status with a result", answer(R"({"results":[{"uuid":"a1"}]})", 404), "deserializationError(status 404)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.route("GET", "/brenvold/api/v1/apps/a1", row.answer);
    EXPECT_EQ(describe(await<Result<BrenvoldApp>>([&](auto done) { AppApi::get("a1", done); })), row.expected);
  }
}

TEST_F(AppApiTest, CreatePostsTheWebLinkAndAnswersTheCreatedApp) {
  server.route("POST", "/brenvold/api/v1/apps", answer(R"({"results":[{"uuid":"new","type":"WEBCLIP"}]})"));
  auto result = await<Result<BrenvoldApp>>(
      [&](auto done) { AppApi::create(BrenvoldApp::webLink("Wiki", "https://wiki.example", false), done); });
  ASSERT_TRUE(result) << describe(result);
  EXPECT_EQ(result.value().uuid, "new");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json; charset=utf-8");
  // The expected body comes from a second web link built from the same arguments, so webLink must
  // not put in anything that changes between calls, such as a time or a random uuid. The order of
  // keys is left out of the comparison.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body),
            unordered(platform::encodeJson(BrenvoldApp::webLink("Wiki", "https://wiki.example", false))));
}

TEST_F(AppApiTest, CreateFailures) {
  struct Row {
    const char* name;
    FakeResponse answer;
    const char* expected;
  };
  // An empty list is a readable answer without an app and gives the bare noResultReceived. An
  // empty body is not readable as JSON at all and counts as a coding failure.
  const Row rows[] = {
      {"empty results", answer(R"({"results":[]})"), "noResultReceived"},
      {"not an envelope of apps", answer(R"({"results":[{"versions":{}}]})"), "deserializationError(coding)"},
      {"empty body", answer(""), "deserializationError(coding)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server.route("POST", "/brenvold/api/v1/apps", row.answer);
    // The app has no uuid, which create accepts; update and delete refuse such an app before
    // sending.
    EXPECT_EQ(describe(await<Result<BrenvoldApp>>([&](auto done) { AppApi::create(BrenvoldApp{}, done); })),
              row.expected);
  }
}

TEST_F(AppApiTest, UpdatePutsTheAppUnderItsUuid) {
  server.route("PUT", "/brenvold/api/v1/apps/a1", answer(R"({"results":[{"uuid":"a1","defaultName":"New"}]})"));
  BrenvoldApp app;
  app.uuid = "a1";
  app.defaultName = "New";
  auto result = await<Result<BrenvoldApp>>([&](auto done) { AppApi::update(app, done); });
  ASSERT_TRUE(result) << describe(result);
  EXPECT_EQ(result.value().defaultName, "New");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The uuid is used twice: it forms the end of the path and also stays in the body.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body), unordered(platform::encodeJson(app)));

  server.route("PUT", "/brenvold/api/v1/apps/a1", answer(R"({"results":[]})"));
  EXPECT_EQ(describe(await<Result<BrenvoldApp>>([&](auto done) { AppApi::update(app, done); })), "noResultReceived");
}

TEST_F(AppApiTest, DeleteAnswersTheServersText) {
  // For a delete, "results" holds plain texts instead of records, and the first one is passed on.
  server.route("DELETE", "/brenvold/api/v1/apps/a1", answer(R"({"results":["deleted"]})"));
  BrenvoldApp app;
  app.uuid = "a1";
  auto result = await<Result<std::string>>([&](auto done) { AppApi::delete_(app, done); });
  ASSERT_TRUE(result) << describe(result);
  EXPECT_EQ(result.value(), "deleted");

  server.route("DELETE", "/brenvold/api/v1/apps/a1", answer(R"({"results":[]})"));
  // This call uses the overload that takes the uuid itself. Its missing result is wrapped in
  // deserializationError as for get, not bare as for update.
  EXPECT_EQ(describe(await<Result<std::string>>([&](auto done) { AppApi::delete_("a1", done); })),
            "deserializationError(noResultReceived)");
  EXPECT_EQ(server.requestCount(), 2u);
}

// An empty uuid is still a uuid: the request goes out and its path ends in "/apps/". Just a uuid
// without value is refused, as the next test shows.
TEST_F(AppApiTest, EmptyUuidIsSentAsAnEmptySegment) {
  server.route("PUT", "/brenvold/api/v1/apps/", answer(R"({"results":[{"uuid":""}]})"));
  server.route("DELETE", "/brenvold/api/v1/apps/", answer(R"({"results":["ok"]})"));
  BrenvoldApp app;
  app.uuid = "";
  EXPECT_TRUE(await<Result<BrenvoldApp>>([&](auto done) { AppApi::update(app, done); }));
  EXPECT_TRUE(await<Result<std::string>>([&](auto done) { AppApi::delete_(app, done); }));
  for (const auto& request : server.requests()) EXPECT_EQ(request.path, "/brenvold/api/v1/apps/");
}

TEST_F(AppApiTest, FailuresBeforeSendingCompleteAtOnce) {
  BrenvoldApp withoutUuid;
  // With a wait of zero seconds, called() has to be true as soon as the method returns. The
  // completion therefore runs inside the call itself, and callers must be ready for that.
  CompletionWaiter<Result<BrenvoldApp>> update(platform::Seconds(0));
  AppApi::update(withoutUuid, update.callback());
  ASSERT_TRUE(update.called());
  EXPECT_EQ(describe(std::get<0>(*update.wait())), "updateWithoutUuid");

  CompletionWaiter<Result<std::string>> remove(platform::Seconds(0));
  AppApi::delete_(withoutUuid, remove.callback());
  ASSERT_TRUE(remove.called());
  // Deleting reports a missing uuid under the same name as updating does.
  EXPECT_EQ(describe(std::get<0>(*remove.wait())), "updateWithoutUuid");

  // Both have to go, since the fallback would otherwise take the place of the primary URL and the
  // requests would be sent.
  dependencies->primary.reset();
  dependencies->fallback.reset();
  CompletionWaiter<Result<BrenvoldApp>> get(platform::Seconds(0));
  AppApi::get("a1", get.callback());
  ASSERT_TRUE(get.called());
  // The error names the path below the API root: "/apps/a1", without "/brenvold/api/v1".
  EXPECT_EQ(describe(std::get<0>(*get.wait())), "invalidEndpoint(/apps/a1)");

  CompletionWaiter<Result<BrenvoldApp>> create(platform::Seconds(0));
  AppApi::create(BrenvoldApp{}, create.callback());
  ASSERT_TRUE(create.called());
  EXPECT_EQ(describe(std::get<0>(*create.wait())), "invalidEndpoint(/apps)");

  CompletionWaiter<Result<std::vector<BrenvoldApp>>> list(platform::Seconds(0));
  AppApi::getApps(nullptr, list.callback());
  ASSERT_TRUE(list.called());
  EXPECT_EQ(describe(std::get<0>(*list.wait())), "invalidEndpoint(/apps)");

  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppApiTest, FallbackServerUrlIsUsedWithoutPrimary) {
  dependencies->primary.reset();
  // The server's address is now found in the fallback alone, so an answer proves that it was used.
  dependencies->fallback = server.baseUrl();
  server.route("GET", "/brenvold/api/v1/apps/ios/systemApps", answer(R"({"results":[{}]})"));
  auto result = await<Result<std::vector<IosSystemAppItem>>>([&](auto done) { AppApi::getIosSystemApps(done); });
  ASSERT_TRUE(result) << describe(result);
  EXPECT_EQ(result.value().size(), 1u);
}

TEST_F(AppApiTest, TransportFailureIsAConnectionError) {
  // Stopped before the call, so no answer arrives at all. That has to be told apart from an answer
  // that can't be read, which is a deserializationError.
  server.stop();
  EXPECT_EQ(describe(await<Result<BrenvoldApp>>([&](auto done) { AppApi::get("a1", done); })),
            "connectionError(network)");
}

TEST(AppApiPathTest, UuidTravelsAsOneSegment) {
  auto session = std::make_shared<platform::testing::FakeUrlSession>();
  session->setAutoAnswer(platform::testing::FakeAnswer::http(200, R"({"results":["ok"]})"));
  auto dependencies = std::make_shared<testing::FakeDependencies>();
  dependencies->primary = "https://server.example/base";
  dependencies->session = session;
  // AppApi is called through static methods and gets its dependencies from this setup, so it has
  // to come before the first call.
  setupBrenvoldApi(dependencies);

  CompletionWaiter<Result<BrenvoldApp>> get;
  AppApi::get("a/../b?x#y", get.callback());
  // The result is not looked at, as "ok" is no app. Waiting keeps the order fixed, so that
  // calls[0] is the read and calls[1] the delete.
  get.wait();
  CompletionWaiter<Result<std::string>> remove;
  AppApi::delete_("..", remove.callback());
  remove.wait();

  auto calls = session->calls();
  ASSERT_EQ(calls.size(), 2u);
  // "/", "?" and "#" become %2F, %3F and %23, so the uuid can't add segments, a query or a
  // fragment. The dots may stay, because here they are part of a longer segment.
  EXPECT_EQ(calls[0].request.url().percentEncodedPath(), "/base/brenvold/api/v1/apps/a%2F..%2Fb%3Fx%23y");
  EXPECT_FALSE(calls[0].request.url().query().has_value());
  EXPECT_EQ(calls[1].request.httpMethod(), "DELETE");
  // A segment of nothing but ".." means one level up, which would point at
  // "/base/brenvold/api/v1/". Its dots are therefore escaped too.
  EXPECT_EQ(calls[1].request.url().percentEncodedPath(), "/base/brenvold/api/v1/apps/%2E%2E");
}

}  // namespace
}  // namespace brenvoldkit
