// SPDX-License-Identifier: Apache-2.0
// The answer rule without a session: what the session delivered, read by each kind of decoder.
#include "kit/core/AnswerOutcome.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/testing/Item.h"
#include "kit/testing/Outcomes.h"

namespace brenvoldkit {
namespace {

using platform::Data;
using platform::HTTPURLResponse;
using platform::NetworkError;
using testing::describe;
using testing::Item;

// Feeds hand-built deliveries to answerOutcome and checks how each ends. A Delivered holds what a
// session would hand over, each part optional, and read() turns the status into a response and
// passes it all on with a decoder and a failure rule. The table test reads every delivery through
// four decoder settings and compares the short text from describe(); the later tests look at whole
// values and carried errors, at valueOrEmpty and at how ApiError compares. The tests share no
// state.
struct Delivered {
  std::optional<Data> data;
  std::optional<int> status;
  std::optional<NetworkError> error;

  // The result type follows from the decoder, so one Delivered can be read several times with
  // decoders of different results.
  template <class Decode>
  auto read(Decode decode, DecoderFailure rule = DecoderFailure::wrapped) const {
    std::optional<HTTPURLResponse> response;
    // Without a status the response stays empty: that is the case of no response at all, not of a
    // status 0.
    if (status) response = HTTPURLResponse(*platform::URL::fromString("https://s.example/x"), *status, {});
    return answerOutcome(data, response, error, decode, rule);
  }
};

Delivered http200(const std::string& body) { return {platform::dataFromString(body), 200, {}}; }

/// A decoder that cannot fail: the body's text, nullptr without one.
std::shared_ptr<std::string> bodyText(Body body) { return body ? std::make_shared<std::string>(*body) : nullptr; }

TEST(AnswerOutcomeTest, EachDecoderKindReadsEachAnswerAsTheRuleSays) {
  const std::string record = R"({"results":[{"name":"a"}]})";
  // A nullopt body means that no bytes arrived, which is another case than an empty text.
  auto http = [](int status, std::optional<std::string> body) {
    return Delivered{body ? std::optional<Data>(platform::dataFromString(*body)) : std::nullopt, status, {}};
  };
  struct Row {
    const char* name;
    Delivered delivered;
    // first result (wrapped), first result (passed on), whole envelope, a decoder that cannot fail
    std::array<const char*, 4> expected;
  };
  // The rows keep only the pointer from c_str(), so this string needs a name and must outlive
  // them.
  const std::string coding = "deserializationError(coding)";
  // The rows fix an order of precedence. A transport error beats a readable 200. A decoder failure
  // beats the status: 500 with <html/> is a coding failure for three columns, and only bodyText,
  // which takes any text, lets the 500 show. The status beats a decoded result, so 404 fails in
  // all four columns, while 399 still succeeds. An error code in the body fails the first-result
  // decoder but not the envelope one.
  const Row rows[] = {
      {"transport error beside a body",
       {platform::dataFromString(record), 200, NetworkError(NetworkError::Kind::timedOut)},
       {"connectionError(network)", "connectionError(network)", "connectionError(network)",
        "connectionError(network)"}},
      {"no body",
       http(200, std::nullopt),
       {"deserializationError(noDataReceived)", "noDataReceived", "deserializationError()", "success"}},
      {"decoder failure beats the status",
       http(500, "<html/>"),
       {coding.c_str(), coding.c_str(), coding.c_str(), "deserializationError(status 500)"}},
      {"error code beside a result",
       http(200, R"({"errors":{"3222":"late"},"results":[{"name":"a"}]})"),
       {"deserializationError(brenvoldException)", "brenvoldException", "success", "success"}},
      {"error status with a result",
       http(404, record),
       {"deserializationError(status 404)", "deserializationError(status 404)", "deserializationError(status 404)",
        "deserializationError(status 404)"}},
      {"highest success status", http(399, record), {"success", "success", "success", "success"}},
      {"no response at all",
       Delivered{platform::dataFromString(record), std::nullopt, {}},
       {"success", "success", "success", "success"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto& d = row.delivered;
    EXPECT_EQ(describe(d.read(&deserializeResponseResult<Item>)), row.expected[0]);
    // Only the rule differs from the line above, so a difference between the first two columns
    // comes from it alone: without a body, wrapped gives deserializationError(noDataReceived) and
    // passedOn gives noDataReceived itself.
    EXPECT_EQ(describe(d.read(&deserializeResponseResult<Item>, DecoderFailure::passedOn)), row.expected[1]);
    EXPECT_EQ(describe(d.read(&deserializeWrappedResponseResults<Item>)), row.expected[2]);
    EXPECT_EQ(describe(d.read(&bodyText)), row.expected[3]);
  }
}

TEST(AnswerOutcomeTest, ValuesAndErrorsArriveWhole) {
  auto ok = http200(R"({"results":[{"name":"a","weight":2}]})");
  auto item = ok.read(&deserializeResponseResult<Item>);
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item.value().name, "a");
  EXPECT_EQ(item.value().weight, 2.0);

  // The key 3222 becomes lessonOutsideTimetable, and passedOn leaves that error unwrapped, so it
  // can be compared directly.
  auto passed =
      http200(R"({"errors":{"3222":"late"}})").read(&deserializeResponseResult<Item>, DecoderFailure::passedOn);
  ASSERT_FALSE(passed.ok());
  EXPECT_EQ(passed.error(), ApiError::brenvoldException(BrenvoldException::ErrorCode::lessonOutsideTimetable));

  // bodyText accepts the body, so the failure can come only from the status. The number travels in
  // an HTTPStatusError inside the ApiError, hence the second error() and the cast.
  auto status = Delivered{platform::dataFromString("{}"), 401, {}}.read(&bodyText);
  ASSERT_FALSE(status.ok());
  auto carried = std::dynamic_pointer_cast<const HTTPStatusError>(status.error().error());
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->statusCode(), 401);
}

// The wrapped callback runs for a failure too, with nullptr or an empty list, so it cannot tell a
// failure from an empty value.
TEST(AnswerOutcomeTest, ValueOrEmptyGivesTheEmptyValueForAFailure) {
  std::vector<std::shared_ptr<std::string>> records;
  auto record = valueOrEmpty([&](std::shared_ptr<std::string> r) { records.push_back(std::move(r)); });
  record(Result<std::shared_ptr<std::string>>(std::make_shared<std::string>("x")));
  record(Result<std::shared_ptr<std::string>>(ApiError::noDataReceived()));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(*records[0], "x");
  EXPECT_EQ(records[1], nullptr);

  std::vector<std::vector<Item>> lists;
  auto list = valueOrEmpty([&](std::vector<Item> l) { lists.push_back(std::move(l)); });
  list(Result<std::vector<Item>>(std::vector<Item>{{"a"}}));
  list(Result<std::vector<Item>>(ApiError::connectionError(nullptr)));
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].size(), 1u);
  EXPECT_TRUE(lists[1].empty());
}

TEST(AnswerOutcomeTest, ApiErrorsCompareByKindPathAndCode) {
  using Code = BrenvoldException::ErrorCode;
  auto network = std::make_shared<NetworkError>(NetworkError::Kind::timedOut);
  EXPECT_EQ(ApiError::connectionError(network),
            ApiError::connectionError(nullptr));  // the carried error is not compared
  EXPECT_EQ(ApiError::invalidEndpoint("/a"), ApiError::invalidEndpoint("/a"));
  EXPECT_NE(ApiError::invalidEndpoint("/a"), ApiError::invalidEndpoint("/b"));
  EXPECT_NE(ApiError::noDataReceived(), ApiError::noResultReceived());
  // Both are of the same kind, so only the code can make them differ.
  EXPECT_NE(ApiError::brenvoldException(Code::lessonOutsideTimetable), ApiError::brenvoldException(Code{1}));
}

}  // namespace
}  // namespace brenvoldkit
