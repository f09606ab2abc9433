// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace platform {

/// Grows the process's main heap once by `bytes` and asks the kernel to back that range with huge
/// pages where it offers them on request (transparent huge pages). A large catalogue is tens of
/// thousands of small objects; on 4 KiB pages every page first touched is a fault, and on a virtual
/// machine those faults cost more than building the objects. The heap then keeps `bytes` of free
/// room at its top instead of giving it back at once; growth beyond the range gets ordinary pages.
///
/// For a program's start, on its main thread before other threads exist. Returns whether the range
/// was advised: not where the heap is not the system allocator's (sanitizer builds) or the kernel
/// declines.
bool reserveHeapOnHugePages(std::size_t bytes);

/// The reserve the program makes at its start (and the benchmarks that run its code in their own
/// process): the models of a catalogue of some 10,000 apps fit in it.
inline constexpr std::size_t kProgramHeapReserve = std::size_t{64} << 20;

/// Advice on the whole pages inside [at, at + size) of a buffer of its own mapping (a large block):
/// huge pages for one about to be filled once (in 4 KiB pages its faults would cost more than
/// filling it), or back to the kernel for one whose contents are no longer needed (they read as
/// zero when next touched).
void preferHugePages(const void* at, std::size_t size);
void releasePages(const void* at, std::size_t size);

}  // namespace platform
