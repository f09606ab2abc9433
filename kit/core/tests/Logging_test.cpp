// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/Log.h"

namespace brenvoldkit {
namespace {

using platform::Data;
using platform::HTTPURLResponse;
using platform::LogLevel;
using platform::URLRequest;

// Checks the exact level and text of the lines BrenvoldApi::log writes for requests and responses,
// and what prettyPrint returns. The fixture swaps the process-wide log sink for one that stores
// every record as a Line; a test calls log, then compares the result of take() with a literal
// vector. Since take() also empties the store, a comparison sees only the lines logged after the
// one before it. The sink and the debug flag outlive a single test, so the fixture saves both and
// puts them back.
struct Line {
  LogLevel level;
  std::string message;
  friend bool operator==(const Line&, const Line&) = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when a comparison fails;
// without it a Line would be printed as raw bytes.
void PrintTo(const Line& line, std::ostream* os) {
  *os << (line.level == LogLevel::error ? "error: " : "debug: ") << line.message;
}

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this, so it must not stay installed once the fixture is gone; TearDown
    // puts back the sink that setSink returned here.
    previous = platform::Log::setSink([this](const platform::LogRecord& r) {
      std::lock_guard lock(mutex);
      lines.push_back({r.level, r.message});
    });
    // Read before the flag is forced on, otherwise TearDown would restore true whatever it had
    // been.
    wasDebug = platform::Log::isDebugEnabled();
    platform::Log::setDebugEnabled(true);
  }
  void TearDown() override {
    platform::Log::setSink(previous);
    platform::Log::setDebugEnabled(wasDebug);
  }
  std::vector<Line> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }

  std::mutex mutex;
  std::vector<Line> lines;
  platform::Log::Sink previous;
  bool wasDebug = false;

  const std::string url = "https://s.example/brenvold/api/v1/x";
  // Uses url, so it has to be declared after it: members are initialised in declaration order.
  URLRequest request{*platform::URL::fromString(url)};
  static HTTPURLResponse response(int status) {
    return HTTPURLResponse(*platform::URL::fromString("https://s.example/brenvold/api/v1/x"), status, {});
  }
};

const LogLevel D = LogLevel::debug;
const LogLevel E = LogLevel::error;

TEST_F(LoggingTest, RequestLines) {
  BrenvoldApi::log(request);
  request.setHttpMethod("POST");
  request.setHttpBody(platform::dataFromString(R"({"userName":"u","password":"secret"})"));
  BrenvoldApi::log(request);
  request.setHttpBody(platform::dataFromString(R"([1,{"a":2}])"));
  BrenvoldApi::log(request);
  // 0xff cannot occur in UTF-8, so these bytes have no text form and the line reports only that
  // there is a body.
  request.setHttpBody(Data{0xff, 0xfe, 0x00});
  BrenvoldApi::log(request);
  EXPECT_EQ(take(), (std::vector<Line>{
                        {D, "Sending request GET '" + url + "'"},
                        {D, "Sending request POST '" + url +
                                "' with body\n{\n  \"userName\": \"u\",\n  \"password\": \"<redacted>\"\n}"},
                        {D, "Sending request POST '" + url + "' with body\n[1,{\"a\":2}]"},
                        {D, "Sending request POST '" + url + "' with non-readable body"},
                    }));
}

TEST_F(LoggingTest, ResponseLines) {
  auto body = platform::dataFromString(R"({"results":[{"managedPassword":"pw","unlockToken":"t","name":"share"}]})");
  const std::string head = "Request GET '" + url + "' received response with status code ";
  struct Row {
    std::optional<HTTPURLResponse> response;
    std::optional<Data> data;
    bool transportError;
    bool withRequest;
    std::vector<Line> expected;
  };
  // Both secrets sit in an object inside an array, so the masking has to reach nested values and
  // leave name alone.
  const std::string masked =
      "{\n  \"results\": [\n    {\n      \"managedPassword\": \"<redacted>\",\n      \"unlockToken\": \"<redacted>\",\n"
      "      \"name\": \"share\"\n    }\n  ]\n}";
  // 399 is still no failure, while 404 adds an error line ahead of the debug line. Text that is
  // not JSON shows only its size: "plain words" gives <11 bytes>. With a transport error the ERROR
  // line replaces the FAILED one, even beside status 500. Empty data counts as a body, unlike
  // nullopt. Without a request, method and URL are empty, which leaves two spaces.
  const Row rows[] = {
      {response(200), std::nullopt, false, true, {{D, head + "200 and no body"}}},
      {response(399), platform::dataFromString("plain words"), false, true, {{D, head + "399 and body\n<11 bytes>"}}},
      {response(404),
       body,
       false,
       true,
       {{E, "FAILED: Sending request GET '" + url + "' failed with status code 404"},
        {D, head + "404 and body\n" + masked}}},
      {response(200), Data{0xc3, 0x28}, false, true, {{D, head + "200 and non-readable body"}}},
      {std::nullopt,
       std::nullopt,
       true,
       true,
       {{E, "ERROR: Sending request GET '" + url + "' failed with error The request timed out."},
        {D, "Request GET '" + url + "' received unknown response"}}},
      {response(500),
       Data{},
       true,
       true,
       {{E, "ERROR: Sending request GET '" + url + "' failed with error The request timed out."},
        {D, head + "500 and body\n"}}},
      {std::nullopt, std::nullopt, false, false, {{D, "Request  '' received unknown response"}}},
  };
  platform::NetworkError timedOut(platform::NetworkError::Kind::timedOut);
  for (const auto& row : rows) {
    BrenvoldApi::log(row.response, row.data, row.withRequest ? std::optional(request) : std::nullopt,
                     row.transportError ? &timedOut : nullptr);
    EXPECT_EQ(take(), row.expected);
  }
}

TEST_F(LoggingTest, DebugLinesAreOffUnlessEnabled) {
  platform::Log::setDebugEnabled(false);
  BrenvoldApi::log(request);
  BrenvoldApi::log(response(200), platform::dataFromString("{}"), request, nullptr);
  BrenvoldApi::log(response(503), platform::dataFromString("{}"), request, nullptr);
  EXPECT_EQ(take(), (std::vector<Line>{{E, "FAILED: Sending request GET '" + url + "' failed with status code 503"}}));
}

TEST_F(LoggingTest, PrettyPrintTakesObjectsOnly) {
  EXPECT_EQ(BrenvoldApi::prettyPrint(platform::dataFromString(R"({"a":[1]})")), "{\n  \"a\": [\n    1\n  ]\n}");
  EXPECT_EQ(BrenvoldApi::prettyPrint(platform::dataFromString("[1]")), std::nullopt);
  EXPECT_EQ(BrenvoldApi::prettyPrint(platform::dataFromString("3")), std::nullopt);
  EXPECT_EQ(BrenvoldApi::prettyPrint(platform::dataFromString("{")), std::nullopt);
}

}  // namespace
}  // namespace brenvoldkit
