// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>

namespace platform::testing {

/// Counts the heap the whole process takes while it lives: `peak()` is the most bytes held at once
/// above what was held when it was made, every thread's allocations counted as the sanitizer
/// runtime reports them. Only a build with AddressSanitizer or ThreadSanitizer can count; elsewhere
/// `peak()` is none. One at a time.
class HeapPeak {
 public:
  HeapPeak();
  ~HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;

  std::optional<std::size_t> peak() const;
};

}  // namespace platform::testing
