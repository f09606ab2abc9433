// SPDX-License-Identifier: Apache-2.0
// PushDeviceApi against the loopback fake server, and against the fake session where the exact
// request state (timeout, kind of task) matters.
#include "kit/devices/PushDeviceApi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "kit/testing/FakeDependencies.h"
#include "kit/testing/LoopbackApiTest.h"
#include "platform/testing/CompletionWaiter.h"
#include "platform/testing/FakeUrlSession.h"
#include "platform/testing/HeapPeak.h"

namespace brenvoldkit {
namespace {

using platform::testing::CompletionWaiter;
using platform::testing::FakeAnswer;
using platform::testing::FakeResponse;
using platform::testing::FakeUrlSession;
using testing::FakeDependencies;

// Every route and expected URL below is built from this path. Create posts to it as it stands,
// while update and get append a slash and the record's uuid.
const std::string kPushDevices = "/brenvold/api/v1/push/devices";

// One complete record in the envelope that the reader accepts. Its uuid, badge 3 and single
// attribute differ from what registration() holds, so a test that sees them knows they came from
// the answer and not from the record it sent.
constexpr const char* kAnswer =
    R"({"total":1,"status":"OK","message":"","results":[{"uuid":"p-1","token":"tok","providerType":"APNS","badge":3,
        "attributes":{"app":"ver"}}]})";

class PushDeviceApiTest : public testing::LoopbackApiTest {
 protected:
  // The uuid is left unset on purpose: create must send it as null, and update must refuse such a
  // record. Tests that need an update set the uuid on their own copy.
  static PushDevice registration() {
    PushDevice record;
    record.token = "tok";
    record.providerType = "APNS";
    record.vendor = "Vendor";
    return record;
  }
};

TEST_F(PushDeviceApiTest, CreatePostsEveryKeyAndReadsTheOlderEnvelope) {
  // The status is 201 rather than 200, so this also shows that a created answer counts as success.
  server.route("POST", kPushDevices, FakeResponse::json(kAnswer, 201));

  auto record = await<std::shared_ptr<PushDevice>>([](auto done) { PushDeviceApi::create(registration(), done); });
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->uuid, "p-1");
  EXPECT_EQ(record->badge, 3);
  EXPECT_EQ(record->subscribedApps(), (PushDevice::Attributes{{"app", "ver"}}));

  // at(0) throws when no request was recorded, which fails the test instead of reading past the
  // end.
  auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  auto body = nlohmann::json::parse(request.body);
  // All fifteen keys are sent even though registration() fills only three. Unset optional values
  // go out as null, plain texts as "", the badge as 0 and the attributes as an empty object.
  EXPECT_EQ(body.size(), 15u);
  EXPECT_TRUE(body["uuid"].is_null());
  EXPECT_TRUE(body["deviceIdentifier"].is_null());
  EXPECT_EQ(body["token"], "tok");
  EXPECT_EQ(body["osVersion"], "");
  EXPECT_EQ(body["badge"], 0);
  EXPECT_EQ(body["attributes"], nlohmann::json::object());
}

TEST_F(PushDeviceApiTest, UpdatePutsToTheEncodedUuid) {
  server.route("PUT", kPushDevices + "/p 1/x", FakeResponse::json(kAnswer));
  auto device = registration();
  // Both the space and the slash need encoding in the path. A bare slash would split this uuid
  // into two path segments, "p 1" and "x", and the request would name another resource. The body
  // further down must still carry the uuid unencoded.
  device.uuid = "p 1/x";
  device.setSubscribedApps({{"a1", "v1"}});

  auto record = await<std::shared_ptr<PushDevice>>([&](auto done) { PushDeviceApi::update(device, done); });
  ASSERT_NE(record, nullptr);
  auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "PUT");
  auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body["uuid"], "p 1/x");
  EXPECT_EQ(body["attributes"], nlohmann::json::parse(R"({"a1":"v1"})"));
}

TEST_F(PushDeviceApiTest, GetReadsTheRecord) {
  server.route("GET", kPushDevices + "/p-1", FakeResponse::json(kAnswer));
  auto record = await<std::shared_ptr<PushDevice>>([](auto done) { PushDeviceApi::get("p-1", done); });
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->token, "tok");
  EXPECT_EQ(server.requests().at(0).body, "");
}

TEST_F(PushDeviceApiTest, AnswersWithoutARecordGiveNothing) {
  struct Row {
    const char* name;
    FakeResponse response;
  };
  // Each row spoils one thing, and the whole answer then counts for nothing. For example,
  // first_result_without_uuid has a good second result, but only the first may become the record;
  // a_later_result_no_object has a good first result, but the [] after it rejects the envelope. In
  // the two rows that give a member again, the last value decides, so the usable earlier one is
  // lost.
  for (const auto& row : {
           Row{"empty_results", FakeResponse::json(R"({"total":0,"status":"OK","message":"","results":[]})")},
           Row{"not_the_older_envelope", FakeResponse::json(R"({"results":[{"uuid":"p-1"}]})")},
           Row{"not_json", FakeResponse::json("no")},
           Row{"json_list", FakeResponse::json(R"([{"uuid":"p-1"}])")},
           Row{"first_result_without_uuid",
               FakeResponse::json(R"({"total":1,"status":"OK","message":"","results":[{"token":"t"},{"uuid":"p"}]})")},
           Row{"number_uuid", FakeResponse::json(R"({"total":1,"status":"OK","message":"","results":[{"uuid":1}]})")},
           Row{"a_later_result_no_object",
               FakeResponse::json(R"({"total":2,"status":"OK","message":"","results":[{"uuid":"p"},[]]})")},
           Row{"total_as_text",
               FakeResponse::json(R"({"total":"1","status":"OK","message":"","results":[{"uuid":"p"}]})")},
           Row{"results_given_again_empty",
               FakeResponse::json(R"({"total":1,"status":"OK","message":"","results":[{"uuid":"p"}],"results":[]})")},
           Row{"message_given_again_as_null",
               FakeResponse::json(R"({"total":1,"status":"OK","message":"","results":[{"uuid":"p"}],"message":null})")},
           // A failure status is no registration, even with a record in its body.
           Row{"error_status_with_record", FakeResponse::json(kAnswer, 500)},
           Row{"not_found", FakeResponse::json(R"({"message":"gone"})", 404)},
       }) {
    // All rows share one request path, so the trace is what tells which row a failure belongs to.
    SCOPED_TRACE(row.name);
    server.route("GET", kPushDevices + "/p-1", row.response);
    CompletionWaiter<std::shared_ptr<PushDevice>> waiter;
    PushDeviceApi::get("p-1", waiter.callback());
    auto values = waiter.wait();
    // An empty optional here means that the completion never came, which is a different failure
    // from completing with a null record. The two checks keep them apart.
    ASSERT_TRUE(values);
    EXPECT_EQ(std::get<0>(*values), nullptr);
  }
}

// The envelope's members in any order, a repeated one counting with its last value; results after the
// first need only be objects.
TEST_F(PushDeviceApiTest, ReadsTheFirstResultOfTheLastResults) {
  // The first results value, [1], would be rejected if it counted, but the later one replaces it.
  // Of that list the first object becomes the record. The second has no uuid and is still
  // accepted, as it is an object, and the unknown member "extra" is passed over.
  server.route("GET", kPushDevices + "/p-1", FakeResponse::json(R"({"results":[1],"message":"m","status":"OK",
      "results":[{"token":"t","uuid":"p-2","attributes":{"b":"2","a":"1"}},{"token":"x"}],"total":2,"extra":[{}]})"));
  auto record = await<std::shared_ptr<PushDevice>>([](auto done) { PushDeviceApi::get("p-1", done); });
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->uuid, "p-2");
  EXPECT_EQ(record->token, "t");
  EXPECT_EQ(record->attributes, (PushDevice::Attributes{{"a", "1"}, {"b", "2"}}));
}

TEST_F(PushDeviceApiTest, TransportFailureGivesNothing) {
  // This replaces the fake server's address with a loopback port where no server is expected to
  // listen, so the failure comes from the connection and not from an HTTP status.
  dependencies->primary = "http://127.0.0.1:1";
  CompletionWaiter<std::shared_ptr<PushDevice>> waiter;
  PushDeviceApi::create(registration(), waiter.callback());
  auto values = waiter.wait();
  ASSERT_TRUE(values);
  EXPECT_EQ(std::get<0>(*values), nullptr);
}

TEST_F(PushDeviceApiTest, NothingIsSentWithoutPrimaryUrlOrUuid) {
  // Runs one call that must be refused before any request is made. called() is checked without
  // waiting, so a completion that arrives later from another thread fails. The ASSERT leaves only
  // this lambda, so the remaining cases still run.
  auto expectAtOnce = [&](auto start) {
    CompletionWaiter<std::shared_ptr<PushDevice>> waiter;
    start(waiter.callback());
    ASSERT_TRUE(waiter.called()) << "not completed on the caller's thread";
    EXPECT_EQ(std::get<0>(*waiter.wait()), nullptr);
  };

  // The primary URL is still valid at this point, which leaves the missing uuid as the only reason
  // to refuse.
  expectAtOnce([](auto done) { PushDeviceApi::update(registration(), done); });  // no uuid

  dependencies->primary.reset();
  // The fallback points at the live server, so a call that wrongly turned to it would show up in
  // the request count at the end.
  dependencies->fallback = server.baseUrl();  // never used here
  // With a uuid present, the update below can be refused only for want of a primary URL.
  auto withUuid = registration();
  withUuid.uuid = "p-1";
  expectAtOnce([](auto done) { PushDeviceApi::create(registration(), done); });
  expectAtOnce([&](auto done) { PushDeviceApi::update(withUuid, done); });
  expectAtOnce([](auto done) { PushDeviceApi::get("p-1", done); });

  // A URL that is set but cannot be parsed, because of the space in its host, must end the same
  // way as one that is missing.
  dependencies->primary = "https://bad host";
  expectAtOnce([](auto done) { PushDeviceApi::get("p-1", done); });
  // The count covers the whole test, so it holds for every case above, the update without a uuid
  // included.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(PushDeviceApiRequests, WritesUploadWith60SecondsReadsUseTheSessionDefaults) {
  auto session = std::make_shared<FakeUrlSession>();
  auto dependencies = std::make_shared<FakeDependencies>();
  dependencies->primary = "https://server.example";
  dependencies->session = session;
  // The dependencies must be installed before the first call, since the API takes both its server
  // URL and its session from them.
  setupBrenvoldApi(dependencies);

  PushDevice record;
  record.uuid = "p-1";
  // Neither call is answered, so the callbacks have nothing to do. The order matters: the checks
  // below take index 0 as the update and index 1 as the get.
  PushDeviceApi::update(record, [](auto) {});
  PushDeviceApi::get("p-1", [](auto) {});

  auto calls = session->calls();
  ASSERT_EQ(calls.size(), 2u);
  // A session task does nothing until it is resumed, so creating the two tasks would not be
  // enough.
  EXPECT_EQ(session->resumedCount(), 2u);
  EXPECT_EQ(calls[0].kind, FakeUrlSession::Kind::upload);
  EXPECT_EQ(calls[0].request.httpMethod(), "PUT");
  EXPECT_EQ(calls[0].request.url().absoluteString(), "https://server.example/brenvold/api/v1/push/devices/p-1");
  EXPECT_EQ(calls[0].request.timeoutInterval(), platform::Seconds(60));
  EXPECT_TRUE(calls[0].request.allHTTPHeaderFields().empty()) << "the session adds the headers";
  ASSERT_TRUE(calls[0].uploadBody);
  EXPECT_EQ(nlohmann::json::parse(platform::stringFromData(*calls[0].uploadBody))["uuid"], "p-1");

  EXPECT_EQ(calls[1].kind, FakeUrlSession::Kind::data);
  EXPECT_EQ(calls[1].request.httpMethod(), "GET");
  // Compared with the session's own configuration rather than a number, so the check still holds
  // if the default changes.
  EXPECT_EQ(calls[1].request.timeoutInterval(), session->configuration().timeoutIntervalForRequest);
  // Both tasks are still open here, and this cancels them before the test ends.
  session->invalidateAndCancel();
}

/// What the push registration's answers of many attributes cost: each one a created record's answer
/// delivered through the fake session, while the process's heap is counted.
class PushDeviceAnswerCost : public ::testing::Test {
 protected:
  static constexpr std::size_t kTwoMiB = std::size_t{2} << 20;

  void SetUp() override {
    dependencies_->primary = "https://server.example";
    dependencies_->session = session_;
    setupBrenvoldApi(dependencies_);
  }
  void TearDown() override { session_->invalidateAndCancel(); }

  /// An answer of up to `bytes` whose record's attributes are the keys `keyOf` gives, each of the
  /// value "v"; `count` is set to the number of keys.
  static std::string attributesAnswer(std::size_t bytes, const std::function<std::string(std::size_t)>& keyOf,
                                      std::size_t& count) {
    std::string body = R"({"total":1,"status":"OK","message":"","results":[{"uuid":"p-1","attributes":{)";
    const std::string end = "}}]}";
    // The count goes up only after an entry has been added, so at the break it equals the number
    // of keys in the body. The size test includes the closing text, which keeps the finished
    // answer within the limit. With seven-character keys an entry takes 14 bytes, comma included,
    // so 2 MiB holds nearly 150,000 of them.
    for (count = 0;; ++count) {
      const std::string entry = (count == 0 ? "\"" : ",\"") + keyOf(count) + R"(":"v")";
      if (body.size() + entry.size() + end.size() > bytes) break;
      body += entry;
    }
    return body + end;
  }

  /// The record a create gets of `body`, and the heap's peak while it is read.
  std::shared_ptr<PushDevice> created(const std::string& body, std::size_t& peak) {
    // The answer is built and the request started before counting begins, so neither adds to the
    // peak.
    const auto answer = FakeAnswer::http(201, body);
    CompletionWaiter<std::shared_ptr<PushDevice>> waiter(platform::Seconds(120));
    PushDeviceApi::create(PushDevice(), waiter.callback());
    const platform::testing::HeapPeak heap;
    // The newest call is the create just made, hence the last index. A test may call this method
    // more than once on the same session.
    EXPECT_TRUE(session_->complete(session_->calls().size() - 1, answer));
    // The peak is read only after the completion has arrived; reading it earlier could miss part
    // of the work.
    auto values = waiter.wait();
    // Zero stands for a heap that cannot be counted. It would meet any upper bound, so a test that
    // checks the peak must first make sure that counting works.
    peak = heap.peak().value_or(0);
    return values ? std::get<0>(*values) : nullptr;
  }

 private:
  std::shared_ptr<FakeUrlSession> session_ = std::make_shared<FakeUrlSession>();
  std::shared_ptr<FakeDependencies> dependencies_ = std::make_shared<FakeDependencies>();
};

// Many small attributes cost about the record made of them: no tree of the answer is made beside it
// (the tree and the record together took over twelve times the answer).
TEST_F(PushDeviceAnswerCost, ManyAttributesTakeAboutTheRecord) {
  if (!platform::testing::HeapPeak().peak()) GTEST_SKIP() << "this build cannot count the heap";
  std::size_t count = 0;
  const auto body = attributesAnswer(
      kTwoMiB,
      [](std::size_t n) {
        // Zero padding gives each key exactly seven digits up to n = 9,999,999, far above the
        // count reached here. All keys are therefore distinct and the buffer has room to spare.
        char key[16];
        std::snprintf(key, sizeof key, "%07zu", n);
        return std::string(key);
      },
      count);
  std::size_t peak = 0;
  const auto record = created(body, peak);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->attributes.size(), count);
  EXPECT_EQ(record->attributes.at("0000000"), "v");
  // With a body just under 2 MiB this allows about 20 MiB, which is below what a tree and a record
  // together would need.
  EXPECT_LE(peak, 10 * body.size());
}

// Attributes whose record would take more than the answer's budget give no record; fewer of them do.
TEST_F(PushDeviceAnswerCost, AttributesCostingMoreThanTheirBudgetGiveNothing) {
  static constexpr std::string_view kLetters = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Writes n in base 62 with the lowest digit first: 0 gives "0000", 1 gives "1000" and 62 gives
  // "0100". Four places give 14,776,336 different keys, so none repeats within 2 MiB, and they do
  // not arrive in sorted order.
  const auto keyOf = [](std::size_t n) {
    std::string key;
    for (int place = 0; place < 4; ++place, n /= kLetters.size()) key += kLetters[n % kLetters.size()];
    return key;
  };
  std::size_t count = 0;
  std::size_t peak = 0;
  const auto few = created(attributesAnswer(std::size_t{16} << 10, keyOf, count), peak);
  ASSERT_NE(few, nullptr);
  // This has to come before the next call, which overwrites the count. Equality also shows that no
  // key was dropped or merged.
  EXPECT_EQ(few->attributes.size(), count);
  // The test above accepts an answer of the same size. Keys of four characters instead of seven
  // make each entry 11 bytes instead of 14, so about 190,000 attributes fit, and their record
  // costs more although the text is no longer.
  EXPECT_EQ(created(attributesAnswer(kTwoMiB, keyOf, count), peak), nullptr);
}

}  // namespace
}  // namespace brenvoldkit
