// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program's own heap (app/main.cpp), for the benchmarks that run its code in their own process:
// they measure the heap the program has.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "platform/foundation/HugePages.h"

inline void useProgramHeap() { platform::reserveHeapOnHugePages(platform::kProgramHeapReserve); }

/// The allocator gives its free pages back to the system, and the program's reserve is made anew:
/// fresh pages, as at the program's start.
inline void returnHeapToSystem() {
  malloc_trim(0);
  useProgramHeap();
}

/// Google Benchmark's own main, run in the program's heap.
inline int runInProgramHeap(int argc, char** argv) {
  useProgramHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
