// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/ConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "platform/foundation/DispatchGroup.h"

namespace platform {
namespace {

// Runs real tasks on a queue's worker threads and checks how many run together, how the unfinished
// count moves and what becomes of delayed tasks. Tasks report back through latches, atomics and a
// DispatchGroup that the test thread waits on. The waits on the group are capped at 30 seconds, so
// a lost task there fails the test instead of hanging it.
TEST(ConcurrentQueue, RunsTasksAtTheSameTimeOnItsOwnThreads) {
  ConcurrentQueue queue("test", 3);
  std::latch allRunning(3);
  DispatchGroup done;
  std::atomic<int> onQueue = 0;
  for (int i = 0; i < 3; ++i) {
    done.enter();
    queue.async([&] {
      if (queue.isCurrent()) ++onQueue;
      allRunning.arrive_and_wait();  // returns only once all three run at once
      done.leave();
    });
  }
  ASSERT_TRUE(done.waitFor(Seconds(30)));
  EXPECT_EQ(onQueue, 3);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(ConcurrentQueue, CountsATaskUntilItHasFinished) {
  ConcurrentQueue queue("test", 2);
  EXPECT_EQ(queue.unfinishedCount(), 0u);
  std::latch started(1);
  std::latch release(1);
  queue.async([&] {
    started.count_down();
    release.wait();
  });
  // The hour-long delay keeps this task pending for the whole test, so the count settles at 1 and
  // not at 0.
  queue.asyncAfter(Seconds(3600), [] {});
  started.wait();
  EXPECT_EQ(queue.unfinishedCount(), 2u);  // one running, one waiting for its time
  release.count_down();
  // The worker counts the task as finished just after it returns.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (queue.unfinishedCount() != 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(queue.unfinishedCount(), 1u);
}

TEST(ConcurrentQueue, RunsADelayedTaskNotBeforeItsTimeAndDropsItWhenDestroyedFirst) {
  std::atomic<bool> dropped = false;
  std::atomic<bool> ranNow = false;
  std::chrono::steady_clock::time_point ranAt;
  DispatchGroup done;
  const auto posted = std::chrono::steady_clock::now();
  {
    ConcurrentQueue queue("test", 2);
    done.enter();
    queue.asyncAfter(Seconds(0.05), [&] {
      // A plain variable is enough: it is written before leave() and read after waitFor() has
      // returned.
      ranAt = std::chrono::steady_clock::now();
      done.leave();
    });
    // Still an hour away when the closing brace destroys the queue, so its flag must stay false.
    queue.asyncAfter(Seconds(3600), [&] { dropped = true; });
    queue.async([&] { ranNow = true; });
    ASSERT_TRUE(done.waitFor(Seconds(30)));
  }
  EXPECT_GE(ranAt - posted, std::chrono::milliseconds(50));
  EXPECT_TRUE(ranNow);
  EXPECT_FALSE(dropped);
}

}  // namespace
}  // namespace platform
