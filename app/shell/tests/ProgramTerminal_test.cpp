// SPDX-License-Identifier: Apache-2.0
// The program as a person starts and uses it: its options, its start, and its prompt on a terminal
// (its own process on a pseudo-terminal, on the wall clock).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/shell/tests/ProgramFixture.h"
#include "app/shell/tests/TerminalProcess.h"

namespace brenvold::testing {
namespace {

TEST(ProgramOptionsTest, OptionsAreReadTheUsualWay) {
  const auto folder = std::filesystem::temp_directory_path() / ("brenvold-options-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a-file") << "x";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "usage: brenvold [OPTION]...", ""},
      {{"--server", "http://x", "-h"}, 0, "--manual-clock", ""},
      {{"--version"}, 0, "brenvold 1.0\n", ""},
      {{"--bogus"}, 2, "", "brenvold: unknown option --bogus\nTry \"brenvold --help\""},
      {{"--server"}, 2, "", "brenvold: option --server needs a value\n"},
      {{"--device", "watch"}, 2, "", "option --device takes phone or tablet, not watch"},
      {{"--verbose=yes"}, 2, "", "option --verbose takes no value"},
      {{"--script", (folder / "missing.txt").string()}, 2, "", "cannot read the script"},
      // A data folder that cannot be made stops the program before anything starts.
      {{"--data-home", (folder / "a-file" / "home").string(), "--script", "/dev/null"},
       1,
       "",
       "brenvold: cannot write to the data folder"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(runProgram(c.arguments, in, out, err, false), c.exitCode) << c.arguments[0] << err.str();
    EXPECT_TRUE(printed(out.str(), c.out)) << c.arguments[0] << ": " << out.str();
    EXPECT_TRUE(printed(err.str(), c.err)) << c.arguments[0] << ": " << err.str();
    if (!*c.err) {
      EXPECT_EQ(err.str(), "") << c.arguments[0];
    }
    if (c.exitCode != 0) {
      EXPECT_EQ(out.str(), "") << c.arguments[0];
    }
  }
  std::filesystem::remove_all(folder);
}

class ProgramTerminalTest : public ProgramFixture {
 protected:
  std::vector<std::string> arguments(const std::string& serverUrl) const {
    return {"--server", serverUrl, "--data-home", (dataHome() / "terminal").string()};
  }
};

/// A server that takes connections and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd_, 16);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(ProgramTerminalTest, AServerThatNeverAnswersLeavesThePromptUsableAndCtrlCEndsAWait) {
  SilentServer silent;
  TerminalProcess program(arguments(silent.url()));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
  ASSERT_TRUE(printed(program.command("tap Agree"), "Button #Submit \"Next\"")) << program.output();
  // The server step loads: the prompt comes back with the loading state on screen.
  EXPECT_TRUE(printed(program.command("tap Next"), "ActivityIndicator animating")) << program.sinceMark();
  EXPECT_TRUE(printed(program.command("screen"), "> screen\r\n")) << program.sinceMark();

  // Ctrl-C ends a command's wait and leaves the program running.
  program.mark();
  program.type("wait 600\r\x03");
  EXPECT_TRUE(program.waitFor("! interrupted")) << program.sinceMark();
  program.waitFor("\nbrenvold> ");
  EXPECT_TRUE(printed(program.command("screen"), "> screen\r\n")) << program.sinceMark();

  // Ctrl-C at the prompt drops the line; Ctrl-D leaves.
  program.mark();
  program.type("tap Nowhere\x03");
  EXPECT_TRUE(program.waitFor("brenvold> ")) << program.sinceMark();
  program.type("\x04");
  EXPECT_EQ(program.wait(), 0) << program.output();
  EXPECT_FALSE(printed(program.output(), "nothing titled Nowhere")) << program.output();

  // The terminal showed the screens only; the log lines went to the data folder's log.
  EXPECT_FALSE(printed(program.output(), "[info]")) << program.output();
  EXPECT_FALSE(printed(program.output(), "Device Info")) << program.output();
  std::ifstream logFile(dataHome() / "terminal" / "brenvold.log");
  std::stringstream log;
  log << logFile.rdbuf();
  EXPECT_TRUE(printed(log.str(), "[info] AppDelegate:")) << log.str();
}

TEST_F(ProgramTerminalTest, TimeRunsBetweenCommandsAndAChangedScreenIsPrintedOnItsOwn) {
  keepDeviceUnenrolled();
  TerminalProcess program(arguments(server->baseUrl()));
  ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
  for (const char* command : {"tap Agree", "tap Next", "tap Login with School account"}) program.command(command);
  // The sign-in loads the apps: the screen may come after the prompt, on its own.
  program.mark();
  program.typeLine("tap Sign in as emma.employee");
  ASSERT_TRUE(program.waitFor("Label #appName \"Library\"")) << program.sinceMark();
  program.waitFor("\nbrenvold> ");

  // The install's notice goes away by itself after two seconds, with no command typed.
  EXPECT_TRUE(printed(program.command("tap Install #2"), "Deployed Library 1.2")) << program.sinceMark();
  program.mark();
  program.type("scr");  // a line being typed when the screen changes
  ASSERT_TRUE(program.waitFor("-- the screen changed:\r\n")) << program.sinceMark();
  EXPECT_TRUE(program.waitFor("brenvold> scr")) << program.sinceMark();
  EXPECT_FALSE(printed(program.sinceMark().substr(program.sinceMark().find("-- the screen changed:")), "Deployed Library"))
      << program.sinceMark();
  // The line typed so far is drawn again under it and completed.
  EXPECT_TRUE(printed(program.command("een"), "> screen\r\n")) << program.sinceMark();
  program.typeLine("quit");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
}  // namespace brenvold::testing
