// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/shell/DumpableStart.h"
#include "app/shell/ProgramDriver.h"
#include "platform/foundation/UserDefaults.h"

int main(int argc, char** argv) {
  // Before anything else: no secret is read while the process is dumpable.
  brenvold::DumpableStart::ensure(argv);
  // What the program writes (settings, documents, caches) is the user's alone.
  ::umask(077);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = brenvold::runProgram(arguments, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
  // The process ends without tearing its objects down one by one (the application, a catalogue of
  // thousands of apps: more work than a short run's own). What must outlive it is written while it
  // runs: user defaults when each run-loop pass ends, and runProgram settles the last pass and
  // writes what is still owed before it returns (their writers finish below). The kernel takes back
  // the rest.
  platform::UserDefaults::waitForAllSaves();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // what nothing refers to any more is still a leak
#endif
  // BRENVOLD_EXIT=teardown ends the ordinary way, every object torn down one by one: a test shows
  // that it leaves the same files and keychain items as the fast end.
  if (const char* end = std::getenv("BRENVOLD_EXIT"); end && std::string_view(end) == "teardown") return status;
  std::_Exit(status);
}
