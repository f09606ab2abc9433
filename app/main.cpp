// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/shell/ProgramDriver.h"
#include "platform/foundation/HugePages.h"

int main(int argc, char** argv) {
  // What the program writes (settings, documents, caches) is the user's alone.
  ::umask(077);
  platform::reserveHeapOnHugePages(platform::kProgramHeapReserve);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return brenvold::runProgram(arguments, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
}
