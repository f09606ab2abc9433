// SPDX-License-Identifier: Apache-2.0
// Core files of the program: none unless the user asks. Each case runs in a child process of its
// own (EXPECT_EXIT), so that the test's process keeps its own setting.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/files/smbcheck/CoreDumps.h"
#include "app/shell/ProgramDriver.h"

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

}  // namespace
}  // namespace brenvold::testing
