// SPDX-License-Identifier: Apache-2.0
// scripts/run.sh as a person meets it: the set-up question asked again after a wrong answer, and a
// build that had nothing to do kept quiet; the style check's findings without its noise.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/shell/tests/TerminalProcess.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

TEST(RunScriptTest, AWrongSetUpAnswerIsAskedAgain) {
  TerminalProcess run(std::string(BRENVOLD_SOURCE_DIR) + "/scripts/run.sh", {"--built", BRENVOLD_BINARY_DIR});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitFor("Set-up [1]: ", 60)) << run.output();
  run.mark();
  run.typeLine("9");
  EXPECT_TRUE(run.waitFor("No set-up \"9\"")) << run.output();
  EXPECT_TRUE(run.waitFor("Set-up [1]: ")) << run.output();
  run.mark();
  run.typeLine("password");
  ASSERT_TRUE(run.waitFor("\nbrenvold> ", 60)) << run.output();
  EXPECT_NE(run.output().find("Set-up password:"), std::string::npos) << run.output();
  run.typeLine("quit");
  EXPECT_EQ(run.wait(60), 0) << run.output();
}

/// Stand-ins first on the PATH while this lives: each program named in `scripts` is the shell
/// script given, in a folder of its own that the environment variable STAND_IN_FOLDER names.
class StandIns {
 public:
  explicit StandIns(const std::map<std::string, std::string>& scripts)
      : folder_(fs::temp_directory_path() / ("brenvold-stand-ins-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    for (const auto& [name, script] : scripts) {
      std::ofstream(folder_ / name) << "#!/bin/sh\n" << script;
      fs::permissions(folder_ / name, fs::perms::owner_all);
    }
    ::setenv("STAND_IN_FOLDER", folder_.c_str(), 1);
  }
  ~StandIns() { fs::remove_all(folder_); }
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

  const fs::path& folder() const { return folder_; }
  /// The bash `command` run in the source folder with the stand-ins, both streams on standard output.
  std::string shell(const std::string& command) const {
    return "cd '" + std::string(BRENVOLD_SOURCE_DIR) + "' && PATH='" + folder_.string() +
           "':\"$PATH\" bash -c 'set -euo pipefail; " + command + "' 2>&1";
  }

 private:
  fs::path folder_;
};

/// What the bash `command` prints (both streams) run in the source folder, and its status, with
/// stand-ins first on the PATH: each program named in `standIns` is the shell script given.
std::pair<std::string, int> runWithStandIns(const std::map<std::string, std::string>& standIns,
                                            const std::string& command) {
  const StandIns tools(standIns);
  std::string shown;
  FILE* pipe = ::popen(tools.shell(command).c_str(), "r");
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, got);
  const int ended = ::pclose(pipe);
  return {shown, WIFEXITED(ended) ? WEXITSTATUS(ended) : -1};
}

TEST(RunScriptTest, TheBuildSpeaksOnlyWhenItHasSomethingToSay) {
  struct Case {
    const char* name;
    std::string output;
    int status;
    std::string printed;
    bool succeeds;
  };
  const Case cases[] = {
      {"nothing to build", "ninja: no work to do.\n", 0, "", true},
      {"nothing to build after the look for new sources",
       "[0/2] Re-checking globbed directories...\nninja: no work to do.\n", 0, "", true},
      {"built", "[1/2] Building CXX object app/main.cpp.o\n[2/2] Linking CXX executable app/brenvold\n", 0,
       "[1/2] Building CXX object app/main.cpp.o\n[2/2] Linking CXX executable app/brenvold\n", true},
      {"built after the look for new sources",
       "[0/2] Re-checking globbed directories...\n[1/2] Building CXX object app/main.cpp.o\n", 0,
       "[1/2] Building CXX object app/main.cpp.o\n", true},
      {"failed", "FAILED: app/main.cpp.o\nmain.cpp:1: error: expected ';'\n", 1,
       "FAILED: app/main.cpp.o\nmain.cpp:1: error: expected ';'\n", false},
  };
  // A stand-in for cmake that prints `output` and ends with `status` when it builds.
  const std::string cmake =
      "if [ \"$1\" = --build ]; then printf '%s' \"$FAKE_BUILD_OUTPUT\"; exit \"$FAKE_BUILD_STATUS\"; fi\n"
      "echo '-- Configuring done'\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv("FAKE_BUILD_OUTPUT", c.output.c_str(), 1);
    ::setenv("FAKE_BUILD_STATUS", std::to_string(c.status).c_str(), 1);
    const auto [shown, status] = runWithStandIns(
        {{"cmake", cmake}}, "source scripts/build-programs.sh; build_programs \"$STAND_IN_FOLDER/build\"");
    EXPECT_EQ(shown, c.printed);
    EXPECT_EQ(status == 0, c.succeeds) << status;
  }
}

TEST(RunScriptTest, WithoutATerminalTheBuildsProgressShowsLineByLineAsItComes) {
  // The build prints its first line, then goes on only once that line has been read here.
  const std::string cmake =
      "if [ \"$1\" = --build ]; then\n"
      "  echo '[1/2] Building CXX object app/main.cpp.o'\n"
      "  read -r _ <\"$STAND_IN_FOLDER/go\"\n"
      "  echo '[2/2] Linking CXX executable app/brenvold'\n"
      "fi\n";
  const StandIns tools(std::map<std::string, std::string>{{"cmake", cmake}});
  ASSERT_EQ(::mkfifo((tools.folder() / "go").c_str(), 0600), 0);
  FILE* pipe =
      ::popen(tools.shell("source scripts/build-programs.sh; build_programs \"$STAND_IN_FOLDER/build\"").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string shown;
  char buffer[512];
  // The deadline only keeps a progress line that is held back from stopping the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (shown.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd ready{::fileno(pipe), POLLIN, 0};
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t got = ::read(::fileno(pipe), buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(shown, "[1/2] Building CXX object app/main.cpp.o\n") << "before the build went on";
  // The stand-in waits at the pipe's other end: the build goes on and ends.
  std::ofstream(tools.folder() / "go") << "\n";
  for (ssize_t got; (got = ::read(::fileno(pipe), buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(got));
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(shown, "[1/2] Building CXX object app/main.cpp.o\n[2/2] Linking CXX executable app/brenvold\n");
}

TEST(RunScriptTest, TheStyleCheckShowsTheFindingsWithoutTheCountOfWarningsKeptQuiet) {
  // One changed source; clang-tidy finds `finding` in it, after the count it prints of the warnings
  // from headers that are not checked.
  const std::map<std::string, std::string> tools{
      {"git", "case \"$1\" in ls-files | diff) echo app/main.cpp ;; esac\n"},
      {"clang-format-16", "exit 0\n"},
      {"cmake", "exit 0\n"},
      {"clang-tidy-16",
       "echo 42780 warnings generated. >&2\n"
       "if [ -n \"$FAKE_FINDING\" ]; then echo \"$FAKE_FINDING\"; echo '1 warning treated as error' >&2; exit 1; fi\n"},
  };
  const struct {
    const char* finding;
    int status;
  } cases[] = {{"", 0}, {"app/main.cpp:3:5: error: use nullptr [modernize-use-nullptr,-warnings-as-errors]", 123}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finding);
    ::setenv("FAKE_FINDING", c.finding, 1);
    const auto [shown, status] = runWithStandIns(tools, "BASE=HEAD~1 scripts/check-style.sh");
    EXPECT_EQ(status, c.status) << shown;
    EXPECT_FALSE(shown.find("warnings generated") != std::string::npos) << shown;
    EXPECT_TRUE(shown.find("== tidy: 1 changed sources ==") != std::string::npos) << shown;
    EXPECT_TRUE(shown.find(c.finding) != std::string::npos) << shown;
    if (*c.finding) {
      EXPECT_TRUE(shown.find("1 warning treated as error") != std::string::npos) << shown;
    }
  }
  ::unsetenv("FAKE_FINDING");
}

TEST(RunScriptTest, EveryScriptAnswersHelpWithItsUsageAndRefusesAnUnknownOptionBeforeItRunsAnything) {
  // Stand-ins for what the scripts run: each says that it ran.
  std::map<std::string, std::string> tools;
  for (const char* tool : {"cmake", "ninja", "ctest", "apt-get", "dpkg-query", "sudo", "clang-format-16",
                           "clang-tidy-16", "dbus-run-session", "gnome-keyring-daemon", "nginx", "git"})
    tools[tool] = std::string("echo ran ") + tool + "\nexit 1\n";
  const struct {
    const char* script;
    const char* usage;
    /// What it says of an option it does not know.
    const char* refusal;
  } scripts[] = {
      {"scripts/test.sh", "usage: scripts/test.sh\n", "test.sh: unknown option --bogus"},
      {"scripts/check-style.sh", "usage: scripts/check-style.sh\n", "check-style.sh: unknown option --bogus"},
      {"scripts/with-services.sh", "usage: scripts/with-services.sh [--keyring-only] COMMAND...\n",
       "with-services.sh: unknown option --bogus"},
      {"scripts/journey.sh", "usage: scripts/journey.sh NN [--built DIR]\n", "journey.sh: unknown option --bogus"},
      {"scripts/packages.sh", "usage: scripts/packages.sh\n", "packages.sh: unknown option --bogus"},
      // Sourced by the others: run, they say so.
      {"scripts/build-programs.sh", "usage: source scripts/build-programs.sh", "sourced by"},
      {"scripts/file-servers.sh", "usage: source scripts/file-servers.sh", "sourced by"},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.script);
    const auto [help, helpStatus] = runWithStandIns(tools, std::string(script.script) + " --help </dev/null");
    EXPECT_EQ(helpStatus, 0) << help;
    EXPECT_EQ(help.rfind(script.usage, 0), 0u) << help;
    EXPECT_EQ(help.find("ran "), std::string::npos) << help;
    const auto [refused, status] = runWithStandIns(tools, std::string(script.script) + " --bogus </dev/null");
    EXPECT_EQ(status, 2) << refused;
    EXPECT_NE(refused.find(script.refusal), std::string::npos) << refused;
    EXPECT_EQ(refused.find("ran "), std::string::npos) << refused;
  }
}

TEST(RunScriptTest, WithServicesEndsWhatItStartedWhateverItsCommandDoes) {
  // A command it cannot find: it says so and starts nothing.
  const auto [missing, missingStatus] = runWithStandIns({{"dbus-run-session", "echo ran dbus-run-session\nexit 1\n"}},
                                                        "scripts/with-services.sh no-such-command");
  EXPECT_EQ(missingStatus, 127) << missing;
  EXPECT_EQ(missing, "with-services.sh: no-such-command: command not found\n");
  // A command that fails, with the real keyring: its status, its own lines, and the output reaches
  // its end (nothing the run started keeps it open).
  const auto [failed, failedStatus] =
      runWithStandIns({}, "scripts/with-services.sh --keyring-only sh -c \"echo out; echo err >&2; exit 3\"");
  EXPECT_EQ(failedStatus, 3) << failed;
  EXPECT_NE(failed.find("out\n"), std::string::npos) << failed;
  EXPECT_NE(failed.find("err\n"), std::string::npos) << failed;
}

TEST(RunScriptTest, CtrlCAtThePromptReachesOnlyTheProgramAndTheServersEndWithRunSh) {
  // What run.sh leaves running when it ends comes to this process.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct SubreaperReset {
    ~SubreaperReset() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } reset;
  {
    // The demo server, and the file shares' servers of an enrolled tablet.
    TerminalProcess run(std::string(BRENVOLD_SOURCE_DIR) + "/scripts/run.sh",
                        {"--built", BRENVOLD_BINARY_DIR, "--setup", "sso-tablet"}, {"TERM=xterm"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor("brenvold> ", 60)) << run.output();
    run.mark();
    run.type("\x03");
    ASSERT_TRUE(run.waitFor("(Ctrl-D or \"quit\" leaves the program)")) << run.sinceMark();
    // Each server still answers: the demo server the sign-on, smbd and nginx the shares' checks.
    const struct {
      const char* command;
      const char* shows;
    } steps[] = {
        {"tap Agree", "Button #Submit \"Next\""},
        {"tap Next", "Button #Submit \"Login with School account\""},
        {"tap Login with School account", "[Sign in as sam.student]"},
        {"tap Sign in as sam.student", "[\"Menu\"]"},
        {"menu", "\"Shares\""},
        {"tap Shares", "connectedTrue"},
        {"tap Configure Single Sign On", "TextField #password"},
        {"type password demo-sam-2024", "TextField #password \"\u2022"},
        {"tap Save", "Single Sign On with the current Brenvold user is available"},
        {"tap Single Sign On Share", "Share connection successful"},
    };
    for (const auto& step : steps) {
      run.command(step.command, 60);
      ASSERT_TRUE(run.waitForScreen(step.shows)) << step.command << "\n" << run.sinceMark();
    }
    run.typeLine("quit");
    EXPECT_EQ(run.wait(60), 0) << run.output();
  }
  // The servers ended with run.sh: nothing is left to come here.
  bool allEnded = false;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !allEnded && std::chrono::steady_clock::now() < deadline;) {
    const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
    allEnded = ended < 0 && errno == ECHILD;
    if (ended == 0) ::usleep(10'000);
  }
  EXPECT_TRUE(allEnded) << "a server outlived run.sh";
}

TEST(RunScriptTest, HelpIsRunShsOwnASetUpNeedsATerminalAndAJourneyIsPassedOnlyWhenItRan) {
  const std::string runSh = "scripts/run.sh --built \"" + std::string(BRENVOLD_BINARY_DIR) + "\" ";
  // Without a terminal run.sh plays the journey; --help says what it takes and runs nothing.
  for (const char* help : {"--help", "-h", "--setup sso --device tablet --help"}) {
    SCOPED_TRACE(help);
    const auto [shown, status] = runWithStandIns({}, runSh + help + " </dev/null");
    EXPECT_EQ(status, 0) << shown;
    for (const char* part : {"usage: scripts/run.sh [--setup NAME] [--built DIR] [PROGRAM OPTION]...\n", "sso-tablet",
                             "--built DIR", "Other options go to the program"}) {
      EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
    }
    EXPECT_EQ(shown.find("usage: brenvold"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("journey 01-tablet-compliance:"), std::string::npos) << shown;
  }
  // A set-up is played on a terminal: without one it is refused, and nothing runs.
  for (const char* setUp : {"sso", "shared-tablet"}) {
    const auto [shown, status] = runWithStandIns({}, runSh + "--setup " + setUp + " </dev/null");
    EXPECT_EQ(status, 2) << shown;
    EXPECT_NE(shown.find(std::string("run.sh: the set-up ") + setUp + " is played on a terminal"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("> screen"), std::string::npos) << shown;
  }
  // An option that ends the program at once leaves the journey unrun.
  const auto [shown, status] = runWithStandIns({}, runSh + "--version </dev/null");
  EXPECT_NE(status, 0) << shown;
  EXPECT_NE(shown.find("brenvold 1.0\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("passed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("journey 01-tablet-compliance: did not run"), std::string::npos) << shown;
  // An option the program does not know: it says so, and there was no journey to fail.
  const auto [refused, refusedStatus] = runWithStandIns({}, runSh + "--bogus </dev/null");
  EXPECT_EQ(refusedStatus, 2) << refused;
  EXPECT_NE(refused.find("brenvold: unknown option --bogus"), std::string::npos) << refused;
  // Its hint names the program where it is (brenvold is on no PATH).
  EXPECT_NE(refused.find("Try \"" + std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold --help\""), std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("Try \"brenvold --help\""), std::string::npos) << refused;
  EXPECT_EQ(refused.find("journey 01-tablet-compliance"), std::string::npos) << refused;
}

}  // namespace
}  // namespace brenvold::testing
