// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>

namespace platform::testing {

/// Counts the heap the whole process takes while it lives: `peak()` is the most bytes held at once
/// above what was held when it was made, `taken()` the bytes asked for in all (freed or not), every
/// thread's allocations counted as the sanitizer runtime reports them. Only a build with
/// AddressSanitizer or ThreadSanitizer can count; elsewhere both are none. One at a time.
class HeapPeak {
 public:
  HeapPeak();
  ~HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;

  std::optional<std::size_t> peak() const;
  std::optional<std::size_t> taken() const;
};

}  // namespace platform::testing
