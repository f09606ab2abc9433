// SPDX-License-Identifier: Apache-2.0
#include "app/files/smbcheck/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/foundation/EnvironmentFlag.h"

namespace brenvold {

void CoreDumps::apply(const char* value) {
  // Only the word for yes: a value that is none of the words keeps the memory closed. Asked for,
  // core files need a dumpable process, which a program its user may not read (mode 0711) is not
  // from its start.
  if (platform::EnvironmentFlag::parse(value).value_or(false)) {
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    return;
  }
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Some systems write core files of processes that are not dumpable too (fs.suid_dumpable=2).
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &limit);
  }
}

}  // namespace brenvold
