// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/AnswerMeter.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/foundation/SanitizerHeap.h"

namespace platform {

namespace {

// Static TLS: the allocator's path reads it without a call that could itself allocate.
constinit thread_local AnswerMeter* innermostMeter __attribute__((tls_model("initial-exec"))) = nullptr;

#if defined(BRENVOLD_SANITIZER_HEAP)
// The sanitizer's runtime comes first in the program's lookup order, its operator new too: the
// meters count through its hooks, which see every allocation (malloc's as well).
void onMalloc(const volatile void*, std::size_t size) {
  if (innermostMeter != nullptr) AnswerMeter::taken(size);
}
void onFree(const volatile void* pointer) {
  if (innermostMeter != nullptr && pointer != nullptr) {
    AnswerMeter::givenBack(__sanitizer_get_allocated_size(pointer));
  }
}
#endif

}  // namespace

AnswerMeter::AnswerMeter(std::size_t budget)
    : budget_(std::min<std::size_t>(budget, std::numeric_limits<std::int64_t>::max())), enclosing_(innermostMeter) {
#if defined(BRENVOLD_SANITIZER_HEAP)
  static std::once_flag installed;
  std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree); });
#endif
  innermostMeter = this;
}

AnswerMeter::~AnswerMeter() { innermostMeter = enclosing_; }

AnswerMeter* AnswerMeter::innermost() { return innermostMeter; }

AnswerMeter::Aside::Aside() : innermost_(innermostMeter) { innermostMeter = nullptr; }

AnswerMeter::Aside::~Aside() { innermostMeter = innermost_; }

void AnswerMeter::taken(std::size_t bytes) noexcept {
  for (auto* meter = innermostMeter; meter != nullptr; meter = meter->enclosing_) {
    meter->held_ += static_cast<std::int64_t>(bytes);
    if (meter->held_ > meter->peak_) meter->peak_ = meter->held_;
  }
}

void AnswerMeter::givenBack(std::size_t bytes) noexcept {
  for (auto* meter = innermostMeter; meter != nullptr; meter = meter->enclosing_) {
    meter->held_ -= static_cast<std::int64_t>(bytes);
  }
}

}  // namespace platform

#if !defined(BRENVOLD_SANITIZER_HEAP)

// The C library's heap entry points, replaced as its manual allows: each forwards to the library's
// own and counts the block while a meter is open on the thread, so that every block is counted, the
// C library's own for the program (strdup) and operator new's (which takes malloc's) alike. Defined
// beside the meter so that the library that reads answers brings them into every program; with no
// meter open they cost a thread-local load and a branch. malloc_usable_size stays the library's: the
// blocks are its own.
//
// A block is counted by its usable size here, which its freeing can tell again; the sanitizers' hooks
// tell the size asked for, and their runtime tells that again at the freeing. Each build so gives
// back what it took.
// NOLINTBEGIN(bugprone-reserved-identifier): the C library's own names for its heap.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

void* counted(void* block) noexcept {
  if (platform::innermostMeter != nullptr && block != nullptr) platform::AnswerMeter::taken(malloc_usable_size(block));
  return block;
}

void uncounted(void* block) noexcept {
  if (platform::innermostMeter != nullptr && block != nullptr) {
    platform::AnswerMeter::givenBack(malloc_usable_size(block));
  }
}

bool isPowerOfTwo(std::size_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }

void free(void* block) noexcept {
  uncounted(block);
  __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }

void* realloc(void* block, std::size_t size) noexcept {
  if (platform::innermostMeter == nullptr) return __libc_realloc(block, size);
  const std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  // A block that could not be grown stays as it was; one resized to nothing is freed.
  if (moved == nullptr && size != 0) return nullptr;
  platform::AnswerMeter::givenBack(before);
  return counted(moved);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || !isPowerOfTwo(alignment)) return EINVAL;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = counted(block);
  return 0;
}

void* valloc(std::size_t size) noexcept { return counted(__libc_valloc(size)); }

void* pvalloc(std::size_t size) noexcept { return counted(__libc_pvalloc(size)); }

}  // extern "C"

#endif
