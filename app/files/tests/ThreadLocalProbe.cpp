// SPDX-License-Identifier: Apache-2.0
// A library that ThreadLocalsAtLeakCheck_test.cpp loads at run time, as the SMB check loads Samba's:
// its thread-local storage is then a heap block of each thread that touches it.
#include <cstdint>
#include <cstdlib>

namespace {

/// 16 bytes, as the test's filler blocks: the same size class of the allocator.
thread_local void* tHeld[2];

}  // namespace

/// Takes this thread's block and puts a heap block of `size` bytes in it, which nothing else refers
/// to; answers where the thread's block starts.
extern "C" std::uintptr_t threadLocalProbeHold(std::size_t size) {
  tHeld[0] = std::malloc(size);
  return reinterpret_cast<std::uintptr_t>(&tHeld);
}

extern "C" void threadLocalProbeRelease() {
  std::free(tHeld[0]);
  tHeld[0] = nullptr;
}
