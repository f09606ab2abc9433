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
  // The models of a catalogue of some 10,000 apps fit in the heap's first 64 MiB.
  platform::reserveHeapOnHugePages(std::size_t{64} << 20);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return brenvold::runProgram(arguments, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
}
