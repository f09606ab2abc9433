// SPDX-License-Identifier: Apache-2.0
#pragma once

// Counts this process's SMB check programs from /proc, for the tests and the share checks'
// benchmark alike (no test framework here).

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace brenvold::testing {

/// The SMB check programs this process has started that have not been reaped (ended ones among
/// them until then).
inline std::size_t checkProgramsOfThisProcess() {
  // The kernel keeps the first 15 bytes of a program's name.
  const std::string name = std::string("brenvold-smb-check").substr(0, 15);
  const std::string parent = std::to_string(::getpid());
  std::size_t found = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    std::ifstream stat(entry->path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold anything, up to the last ')'.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    std::string ppid;
    rest >> state >> ppid;
    if (line.substr(open + 1, close - open - 1) == name && ppid == parent) ++found;
  }
  return found;
}

}  // namespace brenvold::testing
