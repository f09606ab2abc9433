// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/shell/ProgramDriver.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return brenvold::runProgram(arguments, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
}
