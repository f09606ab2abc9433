// SPDX-License-Identifier: Apache-2.0
// Core files of the program: none unless the user asks. Each case runs in a child process of its
// own (EXPECT_EXIT), so that the test's process keeps its own setting.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/smbcheck/CoreDumps.h"
#include "app/shell/ProgramDriver.h"
#include "app/shell/tests/ProgramFixture.h"
#include "app/shell/tests/ProgramProcess.h"

namespace brenvold::testing {
namespace {

/// 0 when this process is as `dumpable` says: a process that may not dump has a core limit of 0 too.
int differsFrom(bool dumpable) {
  rlimit limit{};
  ::getrlimit(RLIMIT_CORE, &limit);
  const bool isDumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
  return isDumpable == dumpable && (dumpable || limit.rlim_cur == 0) ? 0 : 1;
}

TEST(CoreDumpsTest, OnlyTheEnvironmentVariableLetsACrashWriteACoreFile) {
  const struct {
    const char* value;
    bool dumpable;
  } cases[] = {{nullptr, false}, {"", false},      {"0", false},  {"1", true},    {"yes", false},
               {"true", false},  {"false", false}, {"no", false}, {"off", false}, {" 1", false}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          CoreDumps::apply(c.value);
          std::_Exit(differsFrom(c.dumpable));
        },
        ::testing::ExitedWithCode(0), "")
        << (c.value ? c.value : "(not set)");
  }
}

/// Starts the program (which prints its version and ends) with core files `asked` for or not, and
/// exits as `differsFrom` answers after it.
[[noreturn]] void runProgramAndReport(bool asked) {
  if (asked)
    ::setenv(CoreDumps::kEnvironmentVariable, "1", 1);
  else
    ::unsetenv(CoreDumps::kEnvironmentVariable);
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  runProgram({"--version"}, in, out, err, false);
  std::_Exit(differsFrom(asked));
}

// The program applies the choice as it starts.
TEST(CoreDumpsTest, TheProgramMakesTheChoiceAtItsStart) {
  EXPECT_EXIT(runProgramAndReport(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(runProgramAndReport(true), ::testing::ExitedWithCode(0), "");
}

/// Starts the program, which prints its version, with `variable` set to `value`; exits with the
/// program's status, 100 more when it wrote `expected` on its standard error.
[[noreturn]] void runProgramWith(const char* variable, const char* value, const std::string& expected) {
  ::setenv(variable, value, 1);
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const int status = runProgram({"--version"}, in, out, err, false);
  std::_Exit(status + (!expected.empty() && err.str() == expected ? 100 : 0));
}

// A yes/no variable takes its words alone: any other value stops the program with a message, and
// is taken for neither (core files stay off meanwhile).
TEST(CoreDumpsTest, AYesNoVariableRefusesAValueThatIsNoneOfItsWords) {
  for (const char* variable : {CoreDumps::kEnvironmentVariable, "BRENVOLD_DEBUG"}) {
    for (const char* value : {"false", "no", "off", "yes", "true", "2", " 1", "1\n"}) {
      const std::string refusal = std::string("brenvold: ") + variable + " is \"" +
                                  (value == std::string("1\n") ? "1\\n" : value) +
                                  "\": set it to 1 for yes or 0 for no\n";
      EXPECT_EXIT(runProgramWith(variable, value, refusal), ::testing::ExitedWithCode(102), "")
          << variable << "=" << value;
    }
    for (const char* value : {"1", "0", ""}) {
      EXPECT_EXIT(runProgramWith(variable, value, ""), ::testing::ExitedWithCode(0), "") << variable << "=" << value;
    }
  }
}

/// The program started by `launcher` as the user nobody, on a data home of that user's, waiting
/// for its commands on a pipe: whether it was started again, and whether another process of
/// nobody's could open its memory, once its first screen is out.
struct LaunchSeen {
  bool startedAgain = false;
  bool memoryOpened = false;
};

LaunchSeen launchAsNobody(const std::vector<std::string>& launcher, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  constexpr ::uid_t kNobody = 65534;
  fs::remove_all(folder);
  fs::create_directories(folder / "home");
  EXPECT_EQ(::chown((folder / "home").c_str(), kNobody, kNobody), 0);
  fs::permissions(folder / "home", fs::perms::owner_all);
  int input[2];
  int output[2];
  EXPECT_EQ(::pipe(input), 0);
  EXPECT_EQ(::pipe(output), 0);
  // Made before the fork: the child only execs.
  std::vector<std::string> args = launcher;
  for (const std::string& arg :
       {std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold", std::string("--data-home"), (folder / "home").string()})
    args.push_back(arg);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"BRENVOLD_KEYCHAIN=memory", "PATH=/usr/bin:/bin"};
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).rfind("ASAN_OPTIONS=", 0) == 0 || std::string(*entry).rfind("UBSAN_OPTIONS=", 0) == 0)
      environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    ::close(input[1]);
    ::close(output[0]);
    ::execve(argv[0], argv.data(), envp.data());
    std::_Exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  LaunchSeen seen;
  // Its first screen, then it waits for a command.
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!printed(out, "Agree") && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{output[0], POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_TRUE(printed(out, "Agree")) << out;
  seen.startedAgain = printed(fileText("/proc/" + std::to_string(pid) + "/environ"), "BRENVOLD_STARTED_AGAIN=1");
  // Another process of the same user tries to open its memory.
  const pid_t reader = ::fork();
  if (reader == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(2);
    std::_Exit(::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY) >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(reader, &status, 0);
  seen.memoryOpened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  ::close(input[1]);
  for (char buffer[4096]; ::read(output[0], buffer, sizeof buffer) > 0;) {
  }
  ::close(output[0]);
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return seen;
}

// The kernel starts the execute-only program not dumpable, judging by the launcher's rights: a
// launcher that may read any file at its exec (root's setpriv) has it started dumpable, and the
// program starts itself again before it reads anything; other launchers have it start once.
TEST(CoreDumpsTest, ACapableLauncherHasTheProgramStartAgainNotDumpable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
  struct ::stat program {};
  ASSERT_EQ(::stat((std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold").c_str(), &program), 0);
  if ((program.st_mode & S_IROTH) != 0 || program.st_uid != 0) GTEST_SKIP() << "the program is readable by others";
  const auto folder = std::filesystem::temp_directory_path() / ("dumpable-start-" + std::to_string(::getpid()));
  const struct {
    const char* name;
    std::vector<std::string> launcher;
    bool startsAgain;
  } launches[] = {
      {"setpriv", {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, true},
      {"runuser", {"/usr/sbin/runuser", "-u", "nobody", "--"}, false},
  };
  for (const auto& launch : launches) {
    SCOPED_TRACE(launch.name);
    const auto seen = launchAsNobody(launch.launcher, folder / launch.name);
    EXPECT_EQ(seen.startedAgain, launch.startsAgain);
    EXPECT_FALSE(seen.memoryOpened);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brenvold::testing
