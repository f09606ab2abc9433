// SPDX-License-Identifier: Apache-2.0
#include "app/shell/DumpableStart.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

#include "app/files/smbcheck/CoreDumps.h"
#include "platform/foundation/EnvironmentFlag.h"

namespace brenvold {

void DumpableStart::ensure(char** argv) {
  const bool again = std::getenv(kStartedAgain) != nullptr;
  ::unsetenv(kStartedAgain);
  if (platform::EnvironmentFlag::parse(std::getenv(CoreDumps::kEnvironmentVariable)).value_or(false)) return;
  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) return;
  // Closed to new readers now; one that opened the memory already reads the first start's only.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // A program the user may read is started dumpable by any launcher: starting again changes nothing.
  if (again || ::faccessat(AT_FDCWD, "/proc/self/exe", R_OK, AT_EACCESS) == 0) return;
  ::setenv(kStartedAgain, "1", 1);
  ::execv("/proc/self/exe", argv);
  ::unsetenv(kStartedAgain);  // not started again: this start goes on, not dumpable from here
}

}  // namespace brenvold
