// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/Filters.h"
#include "kit/testing/FakeDependencies.h"
#include "kit/testing/Item.h"
#include "kit/testing/Outcomes.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkError.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeUrlSession.h"

namespace brenvoldkit {
namespace {

using platform::NetworkError;
using platform::testing::CompletionWaiter;
using platform::testing::FakeAnswer;
using platform::testing::FakeUrlSession;
using testing::describe;
using testing::FakeDependencies;
using testing::Item;

// Runs BrenvoldApi's request functions against a fake URL session and compares what they complete
// with, or what they asked the session for, with fixed expectations. The fixture registers fake
// dependencies holding that session before a test body starts. A test then starts a request, finds
// it in session->calls(), and answers it by its index there when the completion matters.
// Completions of different result types are compared as text: "success", or the description of the
// error. The registration is shared by the static BrenvoldApi functions, so a test can change the
// server by editing the registered object or by registering another one.
template <class T>
std::string outcome(const Result<T>& result) {
  return result ? "success" : describe(result.error());
}

// Holds the dependencies and the session as shared pointers, so the tests can edit or inspect the
// same objects that were registered.
class RequestVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host that the expected URLs start with, unless a test sets primary itself or registers
    // other dependencies.
    dependencies->primary = "https://server.example";
    dependencies->session = session;
    setupBrenvoldApi(dependencies);
    // Swallows log records while a test runs. The sink is global to the process, so the one it
    // replaces is kept for TearDown.
    previousSink = platform::Log::setSink([](const platform::LogRecord&) {});
  }
  void TearDown() override { platform::Log::setSink(previousSink); }

  /// Runs `start` with a waiter's callback, answers the one task with `answer` and describes the
  /// completion.
  template <class T>
  std::string run(const std::function<void(BrenvoldApi::Completion<T>)>& start, const FakeAnswer& answer) {
    // The waiter is typed by the completion's Result<T>, which is why T has to be named at the
    // call: it cannot be deduced from a lambda passed as std::function.
    CompletionWaiter<Result<T>> waiter;
    // The number of calls so far is also the index that the next task will get, so it serves below
    // to answer exactly the task that `start` creates.
    std::size_t before = session->calls().size();
    start(waiter.callback());
    // Without exactly one new task there is no clear target for the answer, so this returns before
    // completing or waiting for anything.
    if (session->calls().size() != before + 1) return "no request";
    session->complete(before, answer);
    auto values = waiter.wait();
    // An empty `values` means the callback did not run while waiting. It gets a text of its own,
    // so a lost completion is not mistaken for an error result.
    return values ? outcome(std::get<0>(*values)) : "no completion";
  }

  std::shared_ptr<FakeDependencies> dependencies = std::make_shared<FakeDependencies>();
  std::shared_ptr<FakeUrlSession> session = std::make_shared<FakeUrlSession>();
  platform::Log::Sink previousSink;
};

// The numeric values 0 to 7 index both kVerbNames and Row::expected. A new verb needs the same
// position in both, and the array size and the loop bound of 8 must grow with it.
enum class Verb { getList, getFromUrl, getResult, getEntity, postT, postWrapped, put, delete_ };

const char* kVerbNames[] = {"getList", "getFromUrl", "getResult", "getEntity", "postT", "postWrapped", "put", "delete"};

// Crosses eleven kinds of answer with eight verbs, 88 requests in all, so a change in how one verb
// reports a failure shows up as a single cell.
TEST_F(RequestVerbsTest, EveryVerbCompletesAsItsFailureTableSays) {
  const auto url = *platform::URL::fromString("https://server.example/brenvold/api/v1/x");
  // A finite number, so the verbs that upload the item can encode it and reach the session. A NaN
  // would fail before any request.
  const Item item{"a", 1.5};
  // Maps a verb to its call. The verbs complete with different types, so each case names its own T
  // for run(), and the common return type is the text.
  auto start = [&](Verb verb, const FakeAnswer& answer) -> std::string {
    switch (verb) {
      case Verb::getList:
        return run<std::vector<Item>>([&](auto c) { BrenvoldApi::getListFromEndpoint<Item>("/x", c); }, answer);
      case Verb::getFromUrl:
        return run<Item>([&](auto c) { BrenvoldApi::getFromUrl<Item>(url, c); }, answer);
      case Verb::getResult:
        // Passes the endpoint without its leading slash, unlike the other cases. Both spellings
        // lead to the same URL.
        return run<Item>([&](auto c) { BrenvoldApi::getResultFromEndpoint<Item>("x", c); }, answer);
      case Verb::getEntity:
        return run<Item>([&](auto c) { BrenvoldApi::getEntityResult<Item>("/x", "u1", c); }, answer);
      case Verb::postT:
        return run<Item>([&](auto c) { BrenvoldApi::postToEndpoint<Item>(item, "/x", c); }, answer);
      case Verb::postWrapped:
        // Completes with the envelope itself and not with its first result, so an envelope that
        // has no results still counts as a success here.
        return run<BrenvoldResponseWrapper<Item>>(
            [&](auto c) { BrenvoldApi::postToEndpointWrapped<Item>(item, "/x", c); }, answer);
      case Verb::put:
        return run<Item>([&](auto c) { BrenvoldApi::putToEndpoint<Item>(item, "/x", "u1", c); }, answer);
      case Verb::delete_:
        // DELETE completes with a text, so its result element has to be a JSON string where the
        // other verbs take a record.
        return run<std::string>([&](auto c) { BrenvoldApi::deleteAtEndpointWithUuid("/x", "u1", c); }, answer);
    }
    // Each enumerator returns from the switch, so this is reached only by a value outside the
    // enumeration.
    return "?";
  };

  // An answer per row; bodies name the result element, which is a text for DELETE.
  struct Row {
    const char* name;
    // A function and not a finished answer, because the body depends on the verb's element: with
    // the element {"name":"a"} the envelope row builds {"results":[{"name":"a"}]}.
    std::function<FakeAnswer(const std::string& element)> answer;
    std::array<const char*, 8> expected;  // in the order of Verb
  };
  // An empty text makes a body of zero bytes, which differs from no body at all: getList gives
  // deserializationError(coding) for the first and deserializationError(noDataReceived) for the
  // second.
  auto http = [](int status, const std::string& body) { return FakeAnswer::http(status, body); };
  // The rows keep c_str() pointers into this string, so it has to outlive `rows` and stay
  // unchanged.
  const std::string decoding = "deserializationError(coding)";
  // The first two columns decode the body directly, so they want a bare list or a bare record and
  // refuse an envelope; the other six want an envelope. A bad status is named only when the body
  // decodes: an HTML body with 500 gives "coding", while an envelope with 404 gives "status 404".
  // Error key 3222 fails the verbs that unwrap a result, except postT, which succeeds like
  // postWrapped. PUT reports some failures bare, such as "noResultReceived", where getResult wraps
  // the same one in deserializationError.
  const Row rows[] = {
      {"transport error",
       [](auto&) { return FakeAnswer::failure(NetworkError(NetworkError::Kind::timedOut)); },
       {"connectionError(network)", "connectionError(network)", "connectionError(network)", "connectionError(network)",
        "connectionError(network)", "connectionError(network)", "connectionError(network)",
        "connectionError(network)"}},
      {"no body",
       [](auto&) { return FakeAnswer::http(200, std::optional<platform::Data>{}); },
       {"deserializationError(noDataReceived)", "deserializationError(noDataReceived)",
        "deserializationError(noDataReceived)", "deserializationError(noDataReceived)", "deserializationError()",
        "deserializationError()", "noDataReceived", "deserializationError(noDataReceived)"}},
      {"zero bytes",
       [&](auto&) { return http(200, ""); },
       {decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(),
        decoding.c_str(), decoding.c_str()}},
      {"html 500",
       [&](auto&) { return http(500, "<html>oops</html>"); },
       {decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(),
        decoding.c_str(), decoding.c_str()}},
      {"3222 beside a result",
       [&](auto& e) { return http(200, R"({"errors":{"3222":"late"},"results":[)" + e + "]}"); },
       {decoding.c_str(), decoding.c_str(), "deserializationError(brenvoldException)",
        "deserializationError(brenvoldException)", "success", "success", "brenvoldException",
        "deserializationError(brenvoldException)"}},
      {"envelope without results",
       [&](auto&) { return http(200, R"({"status":"OK"})"); },
       {decoding.c_str(), decoding.c_str(), "deserializationError(noResultReceived)",
        "deserializationError(noResultReceived)", "noResultReceived", "success", "noResultReceived",
        "deserializationError(noResultReceived)"}},
      {"envelope with a result",
       [&](auto& e) { return http(200, R"({"results":[)" + e + "]}"); },
       {decoding.c_str(), decoding.c_str(), "success", "success", "success", "success", "success", "success"}},
      {"404 envelope with a result",
       [&](auto& e) { return http(404, R"({"results":[)" + e + "]}"); },
       {decoding.c_str(), decoding.c_str(), "deserializationError(status 404)", "deserializationError(status 404)",
        "deserializationError(status 404)", "deserializationError(status 404)", "deserializationError(status 404)",
        "deserializationError(status 404)"}},
      {"bare list",
       [&](auto& e) { return http(200, "[" + e + "]"); },
       {"success", decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(),
        decoding.c_str(), decoding.c_str()}},
      {"bare record",
       [&](auto& e) { return http(200, e); },
       {decoding.c_str(), "success", "deserializationError(noResultReceived)", "deserializationError(noResultReceived)",
        "noResultReceived", "success", "noResultReceived", decoding.c_str()}},
      {"403 bare list",
       [&](auto& e) { return http(403, "[" + e + "]"); },
       {"deserializationError(status 403)", decoding.c_str(), decoding.c_str(), decoding.c_str(), decoding.c_str(),
        decoding.c_str(), decoding.c_str(), decoding.c_str()}},
  };
  for (const auto& row : rows) {
    // The cast relies on the enumerators being numbered from 0 without gaps.
    for (int v = 0; v < 8; ++v) {
      auto verb = static_cast<Verb>(v);
      // In the "bare record" row this makes the DELETE body a JSON string. That is no object and
      // so no envelope, hence "coding" where getResult finds an envelope lacking results.
      std::string element = verb == Verb::delete_ ? R"("done")" : R"({"name":"a"})";
      // std::string against const char* compares the characters, not the pointers. The row and
      // verb names are printed because the loop alone would not tell which cell failed.
      EXPECT_EQ(start(verb, row.answer(element)), row.expected[v]) << row.name << " / " << kVerbNames[v];
    }
  }
}

// Starts five requests and never answers them, because what is checked is the request handed to
// the session and not its completion.
TEST_F(RequestVerbsTest, RequestsCarryMethodUrlTimeoutAndUploadBody) {
  // The second member is empty and so left out of the JSON, which makes the expected upload body
  // just {"name":"a"}.
  const Item item{"a", std::nullopt};
  BrenvoldApi::getEntityResult<Item>("/devices/", "u/1", [](auto) {});
  BrenvoldApi::postToEndpoint<Item>(item, "devices", [](auto) {});
  BrenvoldApi::putToEndpoint<Item>(item, "/devices", "u1", [](auto) {});
  // Takes the complete path including the uuid, where deleteAtEndpointWithUuid takes the two
  // apart.
  BrenvoldApi::deleteAtEndpoint("/devices/u1", [](auto) {});
  BrenvoldApi::getListFromEndpoint<Item>("/devices", [](auto) {});

  auto calls = session->calls();
  // Has to stop the test on a mismatch, since the loop below indexes `expected` by the number of
  // calls and a sixth call would read past the array.
  ASSERT_EQ(calls.size(), 5u);
  struct Expected {
    FakeUrlSession::Kind kind;
    const char* method;
    const char* url;
    std::optional<std::string> body;
  };
  // In the order in which the requests were started above.
  const Expected expected[] = {
      // The uuid is one path segment; an endpoint ending in "/" gives a doubled slash.
      {FakeUrlSession::Kind::data, "GET", "https://server.example/brenvold/api/v1/devices//u%2F1", std::nullopt},
      {FakeUrlSession::Kind::upload, "POST", "https://server.example/brenvold/api/v1/devices", R"({"name":"a"})"},
      {FakeUrlSession::Kind::upload, "PUT", "https://server.example/brenvold/api/v1/devices/u1", R"({"name":"a"})"},
      {FakeUrlSession::Kind::data, "DELETE", "https://server.example/brenvold/api/v1/devices/u1", std::nullopt},
      {FakeUrlSession::Kind::data, "GET", "https://server.example/brenvold/api/v1/devices", std::nullopt},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& call = calls[i];
    EXPECT_EQ(call.kind, expected[i].kind);
    EXPECT_EQ(call.request.httpMethod(), expected[i].method);
    EXPECT_EQ(call.request.url().absoluteString(), expected[i].url);
    EXPECT_EQ(call.request.timeoutInterval(), platform::Seconds(60));
    EXPECT_EQ(call.request.cachePolicy(), platform::URLRequestCachePolicy::useProtocolCachePolicy);
    // No header is set on the request itself, not even a content type for the two JSON uploads.
    EXPECT_TRUE(call.request.allHTTPHeaderFields().empty());
    EXPECT_FALSE(call.request.httpBody());  // the body travels with the upload task
    // The ASSERT inside guards the dereference of uploadBody. The other branch makes sure that GET
    // and DELETE carry no upload.
    if (expected[i].body) {
      ASSERT_TRUE(call.uploadBody);
      EXPECT_EQ(platform::stringFromData(*call.uploadBody), *expected[i].body);
    } else {
      EXPECT_FALSE(call.uploadBody);
    }
  }
  // Being recorded and being resumed are counted apart, so a task that was created but never
  // started would show here.
  EXPECT_EQ(session->resumedCount(), 5u);
  EXPECT_EQ(dependencies->prepareCalls, 0);
}

// Covers failures found before a task exists. Nothing is waited for: the result is read as soon as
// the call returns.
TEST_F(RequestVerbsTest, EarlyFailuresCompleteOnTheCallersThreadBeforeReturning) {
  // JSON has no form for NaN, so encoding this item fails.
  const Item nan{"a", std::nan("")};
  struct Row {
    std::optional<std::string> primary;
    std::optional<std::string> fallback;
    // Takes a consumer of text, so that calls whose completions have different Result types fit
    // into one row type.
    std::function<void(std::function<void(std::string)>)> start;
    const char* expected;
  };
  // Wraps a consumer of text into a completion. The inner lambda is generic, so it accepts the
  // Result of whichever verb it is passed to.
  auto report = [](auto done) { return [done](const auto& r) { done(outcome(r)); }; };
  // The first four rows have no server URL; the next two have a host with a space, once as primary
  // and once as fallback, which gives no URL. The error repeats the endpoint as the caller wrote
  // it, "devices" or "/devices". The last two have a usable server, so they get as far as encoding
  // the NaN.
  const Row rows[] = {
      {std::nullopt, std::nullopt, [&](auto d) { BrenvoldApi::getResultFromEndpoint<Item>("devices", report(d)); },
       "invalidEndpoint(devices)"},
      {std::nullopt, std::nullopt, [&](auto d) { BrenvoldApi::getEntityResult<Item>("/devices", "u1", report(d)); },
       "invalidEndpoint(/devices)"},
      {std::nullopt, std::nullopt, [&](auto d) { BrenvoldApi::deleteAtEndpoint("/d", report(d)); },
       "invalidEndpoint(/d)"},
      {std::nullopt, std::nullopt, [&](auto d) { BrenvoldApi::getResults<Item>("/d", nullptr, "en_US", report(d)); },
       "invalidEndpoint(/d)"},
      {"https://bad host", std::nullopt, [&](auto d) { BrenvoldApi::getListFromEndpoint<Item>("/d", report(d)); },
       "invalidEndpoint(/d)"},
      {std::nullopt, "https://bad host", [&](auto d) { BrenvoldApi::postToEndpoint<Item>(Item{"a"}, "/d", report(d)); },
       "invalidEndpoint(/d)"},
      {"https://s.example", std::nullopt, [&](auto d) { BrenvoldApi::postToEndpoint<Item>(nan, "/d", report(d)); },
       "serializationError(coding)"},
      {"https://s.example", std::nullopt, [&](auto d) { BrenvoldApi::putToEndpoint<Item>(nan, "/d", "u", report(d)); },
       "serializationError(coding)"},
  };
  for (const auto& row : rows) {
    // Edits the object that is already registered, so no new setupBrenvoldApi call is needed
    // between rows.
    dependencies->primary = row.primary;
    dependencies->fallback = row.fallback;
    std::optional<std::string> got;
    std::thread::id thread;
    row.start([&](const std::string& o) {
      EXPECT_FALSE(got) << "completed twice";
      got = o;
      thread = std::this_thread::get_id();
    });
    // An optional that was never set is unequal to any text, so a completion that is missing or
    // comes too late fails here.
    EXPECT_EQ(got, row.expected);
    // A default thread id stands for no thread, so this too fails if the completion never ran.
    EXPECT_EQ(thread, std::this_thread::get_id());
  }
  // None of the rows got as far as creating a task.
  EXPECT_TRUE(session->calls().empty());
}

TEST_F(RequestVerbsTest, ServerUrlResolution) {
  // With no primary URL the fallback is used as it stands. Its trailing slash is kept, so the path
  // after it begins with a doubled slash.
  dependencies->primary = std::nullopt;
  dependencies->fallback = "https://fallback.example/";
  EXPECT_EQ(BrenvoldApi::serverUrl(), "https://fallback.example/");
  EXPECT_EQ(BrenvoldApi::endpointUrl("x")->string(), "https://fallback.example//brenvold/api/v1/x");
  EXPECT_EQ(BrenvoldApi::endpointUrl("/x")->string(), BrenvoldApi::endpointUrl("x")->string());
  EXPECT_EQ(BrenvoldApi::endpointUrl("")->string(), "https://fallback.example//brenvold/api/v1/");
  // A server passed as the second argument takes the place of both registered URLs.
  EXPECT_EQ(BrenvoldApi::endpointUrl("/x", "https://typed.example")->string(),
            "https://typed.example/brenvold/api/v1/x");

  // An empty primary URL wins over the fallback: the request goes to a relative URL, and the
  // session decides (a real session fails it with a transport error).
  dependencies->primary = "";
  EXPECT_EQ(BrenvoldApi::serverUrl(), "");
  BrenvoldApi::getResultFromEndpoint<Item>("/x", [](auto) {});
  ASSERT_EQ(session->calls().size(), 1u);
  EXPECT_EQ(session->calls()[0].request.url().absoluteString(), "/brenvold/api/v1/x");

  // A second registration serves the requests that start afterwards.
  auto second = std::make_shared<FakeDependencies>();
  // A session of its own shows which registration served a request.
  auto secondSession = std::make_shared<FakeUrlSession>();
  second->primary = "https://second.example";
  second->session = secondSession;
  setupBrenvoldApi(second);
  BrenvoldApi::getResultFromEndpoint<Item>("/x", [](auto) {});
  ASSERT_EQ(secondSession->calls().size(), 1u);
  EXPECT_EQ(secondSession->calls()[0].request.url().absoluteString(), "https://second.example/brenvold/api/v1/x");
  // Still the one call from before, so the new request did not reach the first session as well.
  EXPECT_EQ(session->calls().size(), 1u);
}

TEST_F(RequestVerbsTest, ListRequestsPutLocaleThenFilterAfterTheirOwnQuery) {
  // The value holds the characters that would split or end a query if they were left unescaped.
  auto filter = Filters::whereField("owner")->isEqual("a&b=c+d#e");
  // A conjunction of no filters. It adds no filter item, so the second request's URL has no query
  // at all.
  auto none = Filters::and_({});
  BrenvoldApi::getResults<Item>("/apps", filter, "de_DE", [](auto) {});
  BrenvoldApi::getResults<Item>("/apps", none, std::nullopt, [](auto) {});
  // An empty locale is still sent as an item, whereas nullopt leaves the item out.
  BrenvoldApi::getResults<Item>("/apps", nullptr, "", [](auto) {});
  BrenvoldApi::getResultsFromUrl<Item>(*platform::URLComponents::fromString("https://s.example/list?page=2"), filter,
                                       "en_US", [](auto) {});
  auto calls = session->calls();
  ASSERT_EQ(calls.size(), 4u);
  // Reads the items back decoded, so they compare with the plain values. A URL without a query
  // gives an empty list.
  auto items = [&](std::size_t i) {
    return platform::URLComponents(calls[i].request.url()).queryItems().value_or(std::vector<platform::URLQueryItem>{});
  };
  const std::string filterJson = R"({"type":"string","fieldName":"owner","value":"a&b=c+d#e"})";
  using Q = platform::URLQueryItem;
  EXPECT_EQ(items(0), (std::vector<Q>{{"locale", "de_DE"}, {"filter", filterJson}}));
  EXPECT_EQ(calls[1].request.url().absoluteString(), "https://server.example/brenvold/api/v1/apps");
  EXPECT_EQ(items(2), (std::vector<Q>{{"locale", ""}}));
  EXPECT_EQ(items(3), (std::vector<Q>{{"page", "2"}, {"locale", "en_US"}, {"filter", filterJson}}));
  // "+", "&", "=" and "#" of the filter value are escaped.
  auto query = *calls[0].request.url().query();
  // Searches the raw query, because the decoded items above would not show whether a character had
  // been escaped.
  EXPECT_EQ(query.find('+'), std::string::npos);
  EXPECT_EQ(query.find('#'), std::string::npos);
  // The single "&" separates locale from filter. One left raw inside the filter value would make
  // it two.
  EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 1);
}

TEST_F(RequestVerbsTest, ListAnswers) {
  // Leaves out filter and locale, so the results depend on the answer alone.
  auto list = [&](const FakeAnswer& answer) {
    return run<std::vector<Item>>([](auto c) { BrenvoldApi::getResults<Item>("/apps", nullptr, std::nullopt, c); },
                                  answer);
  };
  // A list without "results" is a success, where getResultFromEndpoint fails with
  // noResultReceived.
  EXPECT_EQ(list(FakeAnswer::http(200, R"({"total":0})")), "success");
  // Key 3222 does not fail a list, although it fails a request for a single result.
  EXPECT_EQ(list(FakeAnswer::http(200, R"({"results":[{"name":"a"}],"errors":{"3222":null}})")), "success");
  EXPECT_EQ(list(FakeAnswer::http(500, "<html/>")), "deserializationError(coding)");
  EXPECT_EQ(list(FakeAnswer::http(404, R"({"results":[{"name":"a"}]})")), "deserializationError(status 404)");
  EXPECT_EQ(list(FakeAnswer::http(401, R"({"message":"expired"})")), "deserializationError(status 401)");
  EXPECT_EQ(list(FakeAnswer::http(200, std::optional<platform::Data>{})), "deserializationError()");
  // One record without its name fails the whole list; the good record before it is not delivered.
  EXPECT_EQ(list(FakeAnswer::http(200, R"({"results":[{"name":"a"},{}]})")), "deserializationError(coding)");

  // run() reduces a success to one word, so this request uses a waiter directly to look at the
  // decoded records.
  CompletionWaiter<Result<std::vector<Item>>> waiter;
  BrenvoldApi::getResults<Item>("/apps", nullptr, std::nullopt, waiter.callback());
  // The newest call is the last index, since the requests made through `list` are still recorded
  // before it.
  session->complete(session->calls().size() - 1, FakeAnswer::http(200, R"({"results":[{"name":"a"},{"name":"b"}]})"));
  auto values = waiter.wait();
  ASSERT_TRUE(values);
  ASSERT_EQ(std::get<0>(*values).value().size(), 2u);
  EXPECT_EQ(std::get<0>(*values).value()[1].name, "b");

  // Components that give no URL (a relative path beside a host).
  platform::URLComponents broken = *platform::URLComponents::fromString("https://s.example/x");
  broken.setPercentEncodedPath("no-slash");
  std::optional<std::string> got;
  // This failure completes before the call returns, so `got` can be read without waiting. The
  // error carries the path of the components, as there is no endpoint to name.
  BrenvoldApi::getResultsFromUrl<Item>(broken, nullptr, "en", [&](auto r) { got = outcome(r); });
  EXPECT_EQ(got, "invalidEndpoint(no-slash)");
}

// Replaces the registration while other threads read it, which gives a thread sanitizer something
// to observe.
TEST_F(RequestVerbsTest, RegistrationAndReadsFromSeveralThreads) {
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) {
        // True at i = 0, 50, up to 450: ten registrations per thread, the first of them before the
        // thread's first read.
        if (i % 50 == 0) {
          auto replacement = std::make_shared<FakeDependencies>();
          // Filled in before it is registered, so no other thread can see it without a URL.
          replacement->primary = "https://s" + std::to_string(t) + ".example";
          setupBrenvoldApi(replacement);
        }
        auto url = BrenvoldApi::serverUrl();
        // A read may see the registration of another thread, so only the common start is checked.
        // rfind with position 0 tests for a prefix.
        EXPECT_TRUE(url && url->rfind("https://s", 0) == 0);
        (void)BrenvoldApi::format(platform::Clock::Wall{});
      }
    });
  }
  // Destroying a std::thread that is still joinable ends the process, so they are joined before
  // the vector goes away.
  for (auto& thread : threads) thread.join();
}

// A dictionary exists only for a value whose JSON form is an object: a list and a text give none,
// and neither does an item that cannot be encoded.
TEST_F(RequestVerbsTest, DictionaryRepresentation) {
  auto dictionary = BrenvoldApi::dictionaryRepresentation(Item{"a", 2.0});
  ASSERT_TRUE(dictionary);
  EXPECT_EQ((*dictionary)["name"], "a");
  EXPECT_FALSE(BrenvoldApi::dictionaryRepresentation(std::vector<Item>{}));
  EXPECT_FALSE(BrenvoldApi::dictionaryRepresentation(std::string("x")));
  EXPECT_FALSE(BrenvoldApi::dictionaryRepresentation(Item{"a", std::nan("")}));
}

}  // namespace
}  // namespace brenvoldkit
