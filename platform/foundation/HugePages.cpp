// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HugePages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace platform {

namespace {

void adviseWholePages(const void* at, std::size_t size, int advice) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(at) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

}  // namespace

void preferHugePages(const void* at, std::size_t size) { adviseWholePages(at, size, MADV_HUGEPAGE); }

void releasePages(const void* at, std::size_t size) { adviseWholePages(at, size, MADV_DONTNEED); }

bool reserveHeapOnHugePages(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)bytes;
  return false;  // the sanitizer's allocator has no such heap
#else
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (bytes < kHugePage || bytes > static_cast<std::size_t>(INT_MAX)) return false;
  // Each growth of the heap now takes `bytes` more than asked (and trimming keeps that much).
  if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1) return false;
  // Make it grow now: blocks below the mmap threshold until the program break moves (the heap's
  // top may still hold some room from the start).
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  void* held[64] = {};
  std::size_t count = 0;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  while (count < std::size(held) && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before) {
    held[count] = std::malloc(kBlock);
    if (!held[count]) break;
    ++count;
  }
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  for (std::size_t i = 0; i < count; ++i) std::free(held[i]);
  // The new range, in whole huge pages (a heap that could not grow in place has not moved the break).
  const auto begin = (before + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = after & ~(kHugePage - 1);
  if (after < before + bytes || end <= begin) return false;
  return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0;
#endif
}

}  // namespace platform
