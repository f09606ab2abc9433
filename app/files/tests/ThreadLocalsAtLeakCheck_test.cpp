// SPDX-License-Identifier: Apache-2.0
// The leak check of a sanitized process (as the program runs one at its end) while a thread holds
// thread-local storage of a library loaded at run time, as a thread that ran an SMB check holds
// Samba's. The runtime misreads such a block that starts 16 bytes past a page boundary; this test
// puts one there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace brenvold::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)

using Hold = std::uintptr_t (*)(std::size_t);
using Release = void (*)();

constexpr std::uintptr_t kPage = 4096;
/// The allocator's chunk for a block of 16 bytes (with its header).
constexpr std::uintptr_t kChunk = 32;

/// Runs a thread that takes its block of the probe's thread-local storage right after the chunk
/// that ends a page. When the block starts 16 bytes past the page boundary, `whileAlive` runs while
/// that thread still lives; answers whether it did.
bool withBlockPastPageBoundary(Hold hold, Release release, const std::function<void()>& whileAlive) {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<bool> placed;
  bool done = false;
  std::thread thread([&] {
    // A new thread's chunks of one size come in rising order: take them until the next starts a page.
    std::vector<void*> fillers;
    std::uintptr_t last = 0;
    for (int i = 0; i < 1024; ++i) {
      const auto at = reinterpret_cast<std::uintptr_t>(fillers.emplace_back(std::malloc(16)));
      if (at == last + kChunk && (at + kChunk) % kPage == 16) break;
      last = at;
    }
    const std::uintptr_t block = hold(100);
    for (void* filler : fillers) std::free(filler);
    std::unique_lock lock(mutex);
    placed = block % kPage == 16;
    changed.notify_all();
    changed.wait(lock, [&] { return done; });
    release();
  });
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return placed.has_value(); });
  if (*placed) {
    lock.unlock();
    whileAlive();
    lock.lock();
  }
  done = true;
  changed.notify_all();
  lock.unlock();
  thread.join();
  return *placed;
}
#endif

TEST(ThreadLocalsAtLeakCheck, ABlockPastAPageBoundaryNeitherStopsTheCheckNorHidesWhatItHolds) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only a build with AddressSanitizer has the leak check";
#else
  const std::string path = std::string(BRENVOLD_BINARY_DIR) + "/app/libfiles_thread_local_probe.so";
  void* probe = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(probe, nullptr) << ::dlerror();
  auto hold = reinterpret_cast<Hold>(::dlsym(probe, "threadLocalProbeHold"));
  auto release = reinterpret_cast<Release>(::dlsym(probe, "threadLocalProbeRelease"));
  ASSERT_TRUE(hold && release);
  std::optional<int> leaks;
  for (int attempt = 0; attempt < 20 && !leaks; ++attempt) {
    // The runtime dies here with "Tracer caught signal 11" when it reads the block's extent from
    // the 16 bytes before it.
    withBlockPastPageBoundary(hold, release, [&] { leaks = __lsan_do_recoverable_leak_check(); });
  }
  ASSERT_TRUE(leaks) << "no block of the probe started 16 bytes past a page boundary: the test shows nothing";
  EXPECT_EQ(*leaks, 0) << "the heap block that only the thread-local block refers to counts as leaked";
#endif
}

}  // namespace
}  // namespace brenvold::testing
