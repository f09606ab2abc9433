// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/AnswerMeter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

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

// The program's operator new and delete, every form: the C library's heap, counted while a meter is
// open on the thread. Defined beside the meter so that the library that reads answers brings them
// into every program; with no meter open they cost a thread-local load and a branch.
namespace {

void* counted(void* block) noexcept {
  if (platform::innermostMeter != nullptr && block != nullptr) platform::AnswerMeter::taken(malloc_usable_size(block));
  return block;
}

void release(void* block) noexcept {
  if (platform::innermostMeter != nullptr && block != nullptr) {
    platform::AnswerMeter::givenBack(malloc_usable_size(block));
  }
  std::free(block);
}

void* take(std::size_t size) noexcept { return counted(std::malloc(size == 0 ? 1 : size)); }

void* takeAligned(std::size_t size, std::align_val_t alignment) noexcept {
  const auto align = static_cast<std::size_t>(alignment);
  void* block = nullptr;
  if (::posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) != 0) {
    return nullptr;
  }
  return counted(block);
}

/// The standard's loop: the new-handler is called until there is room or none is set.
template <class Take>
void* takeOrThrow(Take&& attempt) {
  for (;;) {
    if (void* block = attempt()) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return takeOrThrow([&] { return take(size); });
}
void* operator new[](std::size_t size) {
  return takeOrThrow([&] { return take(size); });
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return takeOrThrow([&] { return takeAligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return takeOrThrow([&] { return takeAligned(size, alignment); });
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return ::operator new[](size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }

#endif
