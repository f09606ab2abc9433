// SPDX-License-Identifier: Apache-2.0
// The bounds of the answers by what they carry, through the kit's requests: up to its bound an
// answer is read (and logged) as before, whatever its shape; one byte more and it fails as a
// transport failure before any of it is read, and the log holds none of it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/core/AnswerBounds.h"
#include "kit/core/BrenvoldApi.h"
#include "kit/testing/Item.h"
#include "kit/testing/LoopbackApiTest.h"
#include "kit/testing/Outcomes.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkError.h"

namespace brenvoldkit {
namespace {

using platform::testing::FakeResponse;
using testing::Item;

/// `text` brought to `size` bytes by spaces behind it.
std::string padded(std::string text, std::uint64_t size) {
  text.append(size - text.size(), ' ');
  return text;
}

/// `[item,item,...]` of exactly `size` bytes (spaces behind the last).
std::string repeated(const std::string& item, std::uint64_t size) {
  const std::string unit = item + ",";
  const std::size_t count = (size - 1) / unit.size();
  std::string items = unit;
  items.reserve(count * unit.size());
  while (items.size() * 2 <= count * unit.size()) items += items;
  items.append(items, 0, count * unit.size() - items.size());
  items.back() = ']';
  return padded("[" + items, size);
}

/// How a request ended: "success", a transport failure's kind, or the decoding's failure.
template <class T>
std::string ending(const Result<T>& result) {
  if (result) return "success";
  const auto& error = result.error();
  if (error.kind() == ApiError::Kind::connectionError) {
    const auto network = std::dynamic_pointer_cast<const platform::NetworkError>(error.error());
    return network && network->kind() == platform::NetworkError::Kind::dataLengthExceedsMaximum ? "too large"
                                                                                                : "connection";
  }
  return testing::describe(result.error());
}

class AnswerBoundsTest : public testing::LoopbackApiTest {
 protected:
  void SetUp() override {
    LoopbackApiTest::SetUp();
    previous_ = platform::Log::setSink([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      logged_ += record.message.size();
    });
  }
  void TearDown() override {
    platform::Log::setSink(previous_);
    platform::Log::setDebugEnabled(false);
    LoopbackApiTest::TearDown();
  }

  /// The bytes of log messages written since the last call.
  std::size_t takeLogged() {
    std::lock_guard lock(mutex_);
    return std::exchange(logged_, 0);
  }

 private:
  platform::Log::Sink previous_;
  std::mutex mutex_;
  std::size_t logged_ = 0;
};

TEST_F(AnswerBoundsTest, AnswersUpToTheirBoundAreReadAndOneByteMoreFailsBeforeAnyOfItIs) {
  const std::string record = R"({"total":1,"status":"OK","results":[{"name":"a"}]})";
  const std::string refusal = R"({"total":0,"status":"ERROR","message":"Not found","results":[]})";
  struct Row {
    const char* name;
    bool list;  ///< the list road, else the record's
    int status;
    std::function<std::string(std::uint64_t)> body;  ///< a body of that many bytes
    const char* within;                              ///< the ending at the bound
  };
  const Row rows[] = {
      {"record", false, 200, [&](std::uint64_t size) { return padded(record, size); }, "success"},
      {"record as [{},...]", false, 200, [](std::uint64_t size) { return repeated("{}", size); },
       "deserializationError(coding)"},
      {"record as [0,...]", false, 200, [](std::uint64_t size) { return repeated("0", size); },
       "deserializationError(coding)"},
      {"record refused", false, 404, [&](std::uint64_t size) { return padded(refusal, size); },
       "deserializationError(noResultReceived)"},
      {"list", true, 200, [&](std::uint64_t size) { return padded(record, size); }, "success"},
      {"list as [\"a\",...]", true, 200, [](std::uint64_t size) { return repeated(R"("a")", size); },
       "deserializationError(coding)"},
      {"list refused", true, 500, [&](std::uint64_t size) { return padded(refusal, size); },
       "deserializationError(status 500)"},
  };
  for (const auto& row : rows) {
    const AnswerBounds bounds = row.list ? kListAnswer : kRecordAnswer;
    const std::uint64_t bound = row.status >= 400 ? bounds.errorBytes : bounds.answerBytes;
    for (const std::uint64_t size : {bound, bound + 1}) {
      SCOPED_TRACE(std::string(row.name) + " of " + std::to_string(size) + " bytes");
      server.route("GET", "/brenvold/api/v1/x", FakeResponse::json(row.body(size), row.status));
      // What the log writes of an answer is seen on the records' road (a list's whole text would
      // only make the log slow under the sanitizers).
      platform::Log::setDebugEnabled(!row.list);
      takeLogged();
      const std::string ended =
          row.list
              ? ending(await<Result<std::vector<Item>>>(
                    [](auto done) { BrenvoldApi::getResults<Item>("/x", nullptr, std::nullopt, done); }))
              : ending(await<Result<Item>>([](auto done) { BrenvoldApi::getResultFromEndpoint<Item>("/x", done); }));
      const std::size_t logged = takeLogged();
      if (size == bound) {
        EXPECT_EQ(ended, row.within);
      } else {
        EXPECT_EQ(ended, "too large");
        EXPECT_LT(logged, std::size_t{4096}) << "the log holds none of the answer";
      }
    }
  }
}

}  // namespace
}  // namespace brenvoldkit
