// SPDX-License-Identifier: Apache-2.0
#pragma once

// The sanitizer runtimes' allocator interface, in the builds that have one (GCC ships no header for
// it): BRENVOLD_SANITIZER_HEAP is defined there. The runtime keeps a handful of hooks and never
// removes one, so each counter installs its own once, for the process.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRENVOLD_SANITIZER_HEAP 1
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif
