// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wasDebug_ = Log::isDebugEnabled();
    previous_ = Log::setSink([this](const LogRecord& record) { lines.push_back(record.message); });
  }
  void TearDown() override {
    Log::setSink(previous_);
    Log::setDebugEnabled(wasDebug_);
  }

  std::vector<std::string> lines;

 private:
  bool wasDebug_ = false;
  Log::Sink previous_;
};

// A text built before the call cannot be passed: it would cost its making with debug logging off.
template <class Text>
concept DebugTakes = requires(Text text) { Log::debug("http", text); };
static_assert(!DebugTakes<std::string>);
static_assert(!DebugTakes<std::string_view>);
static_assert(!DebugTakes<const char*>);
static_assert(DebugTakes<std::string (*)()>);

TEST_F(LogTest, DebugTextIsBuiltOnlyWhenDebugLoggingIsOn) {
  int built = 0;
  auto text = [&] {
    ++built;
    return "body " + std::to_string(built);
  };
  Log::setDebugEnabled(false);
  Log::debug("http", text);
  Log::debug("http", "constant");
  EXPECT_EQ(built, 0);
  EXPECT_TRUE(lines.empty());

  Log::setDebugEnabled(true);
  Log::debug("http", text);
  Log::debug("http", "constant");
  Log::debug("http", [] { return "from a pointer"; });
  EXPECT_EQ(built, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"body 1", "constant", "from a pointer"}));

  // Other levels are written whatever the debug setting.
  Log::setDebugEnabled(false);
  Log::info("http", "info");
  Log::error("http", "error");
  EXPECT_EQ(lines.size(), 5u);
}

TEST_F(LogTest, EveryLineIsWrittenWithoutTheUserInformationOfItsUrls) {
  Log::setDebugEnabled(true);
  Log::debug("http", [] { return std::string(R"({"path":"smb://demo:secret@host/share"})"); });
  Log::error("FileShares", "Could not connect to https://anna:hunter2@dav.example/dav/");
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"path":"smb://<redacted>@host/share"})",
                                             "Could not connect to https://<redacted>@dav.example/dav/"}));
}

// Outside text in a line (an answer's header, a body) reaches neither the log file nor the terminal
// with what could move the cursor, clear the screen or turn the line around: each line is escaped
// as the screen escapes its text, whichever sink takes it. Line breaks between the parts of a line stay.
TEST_F(LogTest, EveryLineIsEscapedAsTheScreenEscapesItsTextOnEverySink) {
  const struct {
    std::string message;
    std::string written;
  } cases[] = {
      {"X-Injected: a\x1b[2Jb", "X-Injected: a\\u001b[2Jb"},
      {"{\"title\":\"a\xc2\x9bm\"}", "{\"title\":\"a\\u009bm\"}"},
      {"name \xe2\x80\xaegpj.exe \xe2\x80\x8f\xe2\x81\xa6x", "name \\u202egpj.exe \\u200f\\u2066x"},
      {"header:\nvalue\r\n\xff", "header:\nvalue\\u000d\n\\xff"},
  };
  Log::setDebugEnabled(true);
  for (const auto& c : cases) Log::debug("http", [&] { return c.message; });
  std::vector<std::string> written;
  for (const auto& c : cases) written.push_back(c.written);
  EXPECT_EQ(lines, written);

  Log::setSink(nullptr);
  ::testing::internal::CaptureStderr();
  Log::error("http", cases[0].message);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[error] http: " + cases[0].written + "\n");
}

}  // namespace
}  // namespace platform
