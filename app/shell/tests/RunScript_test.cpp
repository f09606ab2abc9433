// SPDX-License-Identifier: Apache-2.0
// scripts/run.sh as a person meets it: the set-up question asked again after a wrong answer, and a
// build that had nothing to do kept quiet.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

/// build_programs of scripts/build-programs.sh with a stand-in for cmake that prints `output` and
/// ends with `status` when it builds: what the function printed, and its status.
std::pair<std::string, int> buildWith(const std::string& output, int status) {
  const fs::path folder = fs::temp_directory_path() / ("brenvold-fake-cmake-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    std::ofstream cmake(folder / "cmake");
    cmake << "#!/bin/sh\n"
             "if [ \"$1\" = --build ]; then printf '%s' \"$FAKE_BUILD_OUTPUT\"; exit \"$FAKE_BUILD_STATUS\"; fi\n"
             "echo '-- Configuring done'\n";
  }
  fs::permissions(folder / "cmake", fs::perms::owner_all);
  ::setenv("FAKE_BUILD_OUTPUT", output.c_str(), 1);
  ::setenv("FAKE_BUILD_STATUS", std::to_string(status).c_str(), 1);
  const std::string command = "cd '" + std::string(BRENVOLD_SOURCE_DIR) + "' && PATH='" + folder.string() +
                              "':\"$PATH\" bash -c 'set -euo pipefail; source scripts/build-programs.sh; "
                              "build_programs \"$0\"' '" +
                              (folder / "build").string() + "' 2>&1";
  std::string shown;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, got);
  const int ended = ::pclose(pipe);
  fs::remove_all(folder);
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
      {"built", "[1/2] Building CXX object app/main.cpp.o\n[2/2] Linking CXX executable app/brenvold\n", 0,
       "[1/2] Building CXX object app/main.cpp.o\n[2/2] Linking CXX executable app/brenvold\n", true},
      {"failed", "FAILED: app/main.cpp.o\nmain.cpp:1: error: expected ';'\n", 1,
       "FAILED: app/main.cpp.o\nmain.cpp:1: error: expected ';'\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [shown, status] = buildWith(c.output, c.status);
    EXPECT_EQ(shown, c.printed);
    EXPECT_EQ(status == 0, c.succeeds) << status;
  }
}

}  // namespace
}  // namespace brenvold::testing
