// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program's own heap (app/main.cpp), for the benchmarks that run its code in their own process:
// they measure the heap the program has.

#include <malloc.h>

#include "platform/foundation/HugePages.h"

inline void useProgramHeap() { platform::reserveHeapOnHugePages(platform::kProgramHeapReserve); }

/// The allocator gives its free pages back to the system, and the program's reserve is made anew:
/// fresh pages, as at the program's start.
inline void returnHeapToSystem() {
  malloc_trim(0);
  useProgramHeap();
}
