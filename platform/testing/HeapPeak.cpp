// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/HeapPeak.h"

#include <atomic>
#include <cassert>
#include <mutex>

#include "platform/foundation/SanitizerHeap.h"

namespace platform::testing {
namespace {

// Measures heap use through the sanitizer's allocation hooks, which run in whichever thread
// allocates or frees and update these shared atomics. The constructor installs the hooks once per
// process, zeroes the counters and only then turns counting on; the destructor turns it off, and
// the hooks stay installed but return early.
std::atomic<bool> counting{false};
std::atomic<long long> held{0};
std::atomic<long long> highest{0};
std::atomic<long long> asked{0};

#if defined(BRENVOLD_SANITIZER_HEAP)
void onMalloc(const volatile void*, std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  asked.fetch_add(static_cast<long long>(size));
  // Taking 100 bytes, freeing 60 and taking 30 leaves held at 70, highest at 100 and asked at 130.
  const long long now = held.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long seen = highest.load();
  // A failed exchange reloads seen, so the loop also ends once another thread has stored an equal
  // or higher peak.
  while (now > seen && !highest.compare_exchange_weak(seen, now)) {
  }
}

// Runs before the block goes, while its size can still be asked for.
void onFree(const volatile void* pointer) {
  if (!counting.load(std::memory_order_relaxed)) return;
  held.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(pointer)));
}
#endif

}  // namespace

HeapPeak::HeapPeak() {
#if defined(BRENVOLD_SANITIZER_HEAP)
  static std::once_flag installed;
  std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); });
#endif
  assert(!counting.load());
  held = 0;
  highest = 0;
  asked = 0;
  counting = true;
}

HeapPeak::~HeapPeak() { counting = false; }

std::optional<std::size_t> HeapPeak::peak() const {
#if defined(BRENVOLD_SANITIZER_HEAP)
  return static_cast<std::size_t>(highest.load());
#else
  return std::nullopt;
#endif
}

std::optional<std::size_t> HeapPeak::taken() const {
#if defined(BRENVOLD_SANITIZER_HEAP)
  return static_cast<std::size_t>(asked.load());
#else
  return std::nullopt;
#endif
}

}  // namespace platform::testing
