// SPDX-License-Identifier: Apache-2.0
#include "app/files/smbcheck/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <string_view>

namespace brenvold {

void CoreDumps::apply(const char* value) {
  if (value && *value && std::string_view(value) != "0") return;
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Some systems write core files of processes that are not dumpable too (fs.suid_dumpable=2).
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &limit);
  }
}

}  // namespace brenvold
