// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/SerialQueue.h"

namespace platform {
namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::vector<std::string> events;

  auto record(const std::string& name) {
    return [this, name] { events.push_back(name); };
  }
};

TEST_F(RunLoopTest, AdvanceRunsDelayedPostsAndTimersInDueOrder) {
  loop.postAfter(Seconds(2.5), record("after 2.5"));
  loop.post(record("now"));
  auto timer = loop.scheduleTimer(Seconds(1), /*repeats=*/true, record("tick"));
  loop.postAfter(Seconds(1), record("after 1"));  // same due time as the first tick, posted later

  loop.advance(Seconds(3.5));
  EXPECT_EQ(events, (std::vector<std::string>{"now", "tick", "after 1", "tick", "after 2.5", "tick"}));

  events.clear();
  timer->invalidate();
  loop.advance(Seconds(10));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, TasksPostedWithoutDelayRunInDueOrderAmongDelayedOnesAndCanBeCancelled) {
  loop.post(record("posted at 0"));
  const auto cancelled = loop.post(record("cancelled"));
  loop.postAfter(Seconds(1), record("due at 1"));
  clock->advance(Seconds(2));  // nothing runs until the loop does
  const auto last = loop.post(record("posted at 2"));
  EXPECT_EQ(loop.pendingCount(), 4u);
  EXPECT_TRUE(loop.cancel(cancelled));
  EXPECT_FALSE(loop.cancel(cancelled));

  EXPECT_EQ(loop.runUntilIdle(), 3u);
  EXPECT_EQ(events, (std::vector<std::string>{"posted at 0", "due at 1", "posted at 2"}));
  EXPECT_FALSE(loop.cancel(last));
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(RunLoopTest, TasksPostedWhileRunningRunInTheSamePassWhenDue) {
  loop.post([&] {
    events.emplace_back("outer");
    loop.post(record("inner"));
    loop.postAfter(Seconds(1), record("later"));
  });
  EXPECT_EQ(loop.runUntilIdle(), 2u);
  EXPECT_EQ(events, (std::vector<std::string>{"outer", "inner"}));
  loop.advance(Seconds(1));
  EXPECT_EQ(events.back(), "later");
}

TEST_F(RunLoopTest, WorkForTheEndOfAPassRunsAfterEverythingDueAndOnlyFromATask) {
  EXPECT_FALSE(RunLoop::performAtEndOfPass(record("outside a task")));
  loop.post([&] {
    events.emplace_back("task");
    EXPECT_TRUE(RunLoop::performAtEndOfPass([&] {
      events.emplace_back("end");
      loop.post(record("posted by the end"));
      EXPECT_TRUE(RunLoop::performAtEndOfPass(record("end again")));
    }));
    loop.post(record("posted"));
  });
  loop.post(record("second"));
  loop.postAfter(Seconds(1), record("later"));
  loop.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"task", "second", "posted", "end", "posted by the end", "end again"}));
}

TEST_F(RunLoopTest, EachTaskHasANumberOfItsOwnAndANestedLoopEndsTheOneAroundIt) {
  EXPECT_EQ(RunLoop::currentTaskNumber(), 0u);
  std::vector<std::uint64_t> numbers;
  const auto note = [&] { numbers.push_back(RunLoop::currentTaskNumber()); };
  loop.post(note);
  loop.post([&] {
    note();
    note();  // still the same task
    loop.post(note);
    RunLoop inner{clock};
    inner.post(note);
    inner.runUntilIdle();
    note();  // the task goes on after another one ran
    RunLoop::performAtEndOfPass(note);
  });
  loop.runUntilIdle();
  ASSERT_EQ(numbers.size(), 7u);
  EXPECT_NE(numbers[0], 0u);
  EXPECT_NE(numbers[1], numbers[0]);
  EXPECT_EQ(numbers[2], numbers[1]);
  EXPECT_NE(numbers[3], numbers[2]);  // the inner loop's task
  EXPECT_NE(numbers[4], numbers[2]);
  EXPECT_NE(numbers[4], numbers[3]);
  EXPECT_NE(numbers[5], numbers[4]);  // the posted task, then the end of the pass
  EXPECT_NE(numbers[6], numbers[5]);
  EXPECT_EQ(RunLoop::currentTaskNumber(), 0u);
}

TEST_F(RunLoopTest, TheWaitSourceMovesOnBeforeTheWorkForTheEndOfAPassAlsoOfWorkRunAsATask) {
  // What a pass's tasks started (a request on a connection that opened meanwhile) goes out before
  // the pass's deferred work, which may wait on the disk.
  struct Source final : RunLoop::WaitSource {
    explicit Source(std::vector<std::string>& events) : events(events) {}
    void dispatch() override { events.emplace_back("source"); }
    bool isActive() const override { return false; }
    void wait(std::chrono::milliseconds) override {}
    void wake() override {}
    std::vector<std::string>& events;
  } source(events);
  loop.setWaitSource(&source);
  loop.post([&] {
    events.emplace_back("task");
    RunLoop::performAtEndOfPass(record("end"));
  });
  loop.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"source", "task", "source", "end"}));

  events.clear();
  loop.post(record("task without work for the end"));
  loop.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"source", "task without work for the end"}));

  // Work from outside the queue (a user's input) run as a task: a task of its own, whose work for
  // the end of the pass runs before it returns.
  events.clear();
  std::uint64_t number = 0;
  loop.runAsTask([&] {
    number = RunLoop::currentTaskNumber();
    events.emplace_back("input");
    RunLoop::performAtEndOfPass(record("end"));
  });
  EXPECT_NE(number, 0u);
  EXPECT_EQ(events, (std::vector<std::string>{"input", "source", "end"}));
  // Inside a task it is part of that task, whose pass does the work for the end.
  events.clear();
  loop.post([&] {
    loop.runAsTask([&] {
      number = RunLoop::currentTaskNumber();
      RunLoop::performAtEndOfPass(record("end"));
    });
    events.emplace_back(RunLoop::currentTaskNumber() == number ? "same task" : "another task");
  });
  loop.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"source", "same task", "source", "end"}));
  loop.setWaitSource(nullptr);
}

TEST_F(RunLoopTest, CancelledTasksAndOneShotTimersDoNotRunAgain) {
  auto id = loop.postAfter(Seconds(1), record("cancelled"));
  auto once = loop.scheduleTimer(Seconds(1), /*repeats=*/false, record("once"), Seconds(0.5));
  EXPECT_TRUE(loop.cancel(id));
  EXPECT_FALSE(loop.cancel(id));
  loop.advance(Seconds(5));
  EXPECT_EQ(events, std::vector<std::string>{"once"});
  EXPECT_FALSE(once->isValid());
  EXPECT_DOUBLE_EQ(once->tolerance().count(), 0.5);
}

TEST_F(RunLoopTest, TimerCanInvalidateItselfFromItsTask) {
  std::shared_ptr<RunLoop::Timer> timer;
  int fired = 0;
  timer = loop.scheduleTimer(Seconds(1), true, [&] {
    if (++fired == 2) timer->invalidate();
  });
  loop.advance(Seconds(10));
  EXPECT_EQ(fired, 2);
}

TEST_F(RunLoopTest, RepeatingTimerSkipsFiresMissedWhileTheLoopWasNotRun) {
  int fired = 0;
  loop.scheduleTimer(Seconds(1), true, [&] { ++fired; });
  clock->advance(Seconds(5.5));  // nobody pumps the loop meanwhile
  loop.runUntilIdle();
  EXPECT_EQ(fired, 1);
  loop.advance(Seconds(0.5));  // next fire is at 6
  EXPECT_EQ(fired, 2);
}

TEST_F(RunLoopTest, ManualClockMovesWallTimeAlong) {
  auto wall = clock->wallNow();
  loop.advance(Seconds(90));
  EXPECT_EQ(clock->wallNow() - wall, std::chrono::seconds(90));
}

TEST(RunLoopThreads, PostsFromOtherThreadsAreRunByRunUntil) {
  RunLoop loop;
  std::atomic<int> posted = 0;
  int ran = 0;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        loop.post([&] { ++ran; });
        ++posted;
      }
    });
  }
  EXPECT_TRUE(loop.runUntil([&] { return ran == 1000; }, Seconds(30)));
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, 1000);
}

TEST(RunLoopThreads, RunUntilRunsAPostThatLandsJustBeforeItWaits) {
  // done() runs after the loop ran what was due and before it takes its lock to wait: each call
  // posts the next task right into that gap. Each such post used to be noticed only by the
  // 50 ms re-check, so 100 of them took 5 s; the budget below is far from both.
  for (const auto& clock : {std::shared_ptr<Clock>(std::make_shared<ManualClock>()), Clock::system()}) {
    RunLoop loop(clock);
    int ran = 0;
    int posted = 0;
    EXPECT_TRUE(loop.runUntil(
        [&] {
          if (ran == 100) return true;
          if (posted == ran) {
            loop.post([&] { ++ran; });
            ++posted;
          }
          return false;
        },
        Seconds(2)));
    EXPECT_EQ(ran, 100);
  }
}

TEST(RunLoopThreads, MainLoopIsCurrentOnItsThreadOnly) {
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  EXPECT_TRUE(RunLoop::main().isCurrent());
  EXPECT_TRUE(RunLoop::isMainThread());
  EXPECT_EQ(DispatchQueue::current(), &DispatchQueue::main());
  bool otherThreadSawMain = true;
  bool otherThreadIsMain = true;
  bool postedRanOnMain = false;
  std::thread([&] {
    otherThreadSawMain = RunLoop::main().isCurrent();
    otherThreadIsMain = RunLoop::isMainThread();
    RunLoop::postToMain([&] { postedRanOnMain = RunLoop::isMainThread(); });
  }).join();
  EXPECT_FALSE(otherThreadSawMain);
  EXPECT_FALSE(otherThreadIsMain);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(postedRanOnMain);
  RunLoop::assertMainThread();  // on the main thread: silent
}

#ifndef NDEBUG
void mainOnlyEntryPoint() { RunLoop::assertMainThread(); }

TEST(RunLoopThreadsDeathTest, AssertMainThreadNamesTheCallerAndAbortsOffTheMainThread) {
  RunLoop::resetMainForTesting(std::make_shared<ManualClock>());
  EXPECT_DEATH(std::thread(mainOnlyEntryPoint).join(),
               "mainOnlyEntryPoint.*RunLoop_test\\.cpp:[0-9]+\\) used off the main thread");
}
#endif

/// A wait source that waits until woken, whatever time limit it is given (so that a post from
/// another thread that fails to wake it shows), and counts what the loop asks.
class BlockingSource final : public RunLoop::WaitSource {
 public:
  void dispatch() override { ++dispatches; }
  bool isActive() const override { return active; }
  void wait(std::chrono::milliseconds) override {
    std::unique_lock lock(mutex_);
    ++waits;
    waiting_.notify_all();
    woken_.wait_for(lock, std::chrono::seconds(60), [this] { return wakes > 0; });
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    ++wakes;
    woken_.notify_all();
  }
  /// Blocks until the loop is (or was) waiting in `wait`.
  void awaitWaiting() {
    std::unique_lock lock(mutex_);
    waiting_.wait(lock, [this] { return waits > 0; });
  }

  std::atomic<int> dispatches = 0;
  std::atomic<bool> active = true;
  int waits = 0;
  int wakes = 0;

 private:
  std::mutex mutex_;
  std::condition_variable waiting_;
  std::condition_variable woken_;
};

TEST(RunLoopThreads, AnActiveWaitSourceIsWaitedOnAndWokenByPostsFromOtherThreads) {
  RunLoop loop(std::make_shared<ManualClock>());
  BlockingSource source;
  loop.setWaitSource(&source);
  loop.runUntilIdle();
  EXPECT_EQ(source.dispatches, 1);

  bool ran = false;
  std::thread poster([&] {
    source.awaitWaiting();
    loop.post([&] { ran = true; });
  });
  EXPECT_TRUE(loop.runUntil([&] { return ran; }, Seconds(600)));
  poster.join();
  EXPECT_GE(source.wakes, 1);
  EXPECT_GE(source.dispatches, 3);  // before each wait and each pass over what is due

  // An idle source is not waited on: the loop sleeps as it would without one.
  source.active = false;
  const int waits = source.waits;
  ran = false;
  std::thread([&] { loop.post([&] { ran = true; }); }).join();
  EXPECT_TRUE(loop.runUntil([&] { return ran; }, Seconds(600)));
  EXPECT_EQ(source.waits, waits);
}

TEST(SerialQueueTest, RunsTasksInOrderOnItsOwnThreadAndReportsItself) {
  SerialQueue queue("test");
  std::vector<int> order;
  bool wasCurrent = false;
  DispatchQueue* reported = nullptr;
  for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
  queue.sync([&] {
    wasCurrent = queue.isCurrent();
    reported = DispatchQueue::current();
  });
  EXPECT_TRUE(wasCurrent);
  EXPECT_EQ(reported, &queue);
  EXPECT_FALSE(queue.isCurrent());
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(DispatchGroupTest, NotifiesOnTheGivenQueueOnceAllWorkLeft) {
  auto clock = std::make_shared<ManualClock>();
  RunLoop loop(clock);
  SerialQueue worker("worker");
  DispatchGroup group;
  std::atomic<int> done = 0;
  bool notified = false;
  for (int i = 0; i < 3; ++i) {
    group.enter();
    worker.async([&] {
      ++done;
      group.leave();
    });
  }
  group.notify(loop, [&] { notified = true; });
  ASSERT_TRUE(group.waitFor(Seconds(30)));
  EXPECT_TRUE(loop.runUntil([&] { return notified; }, Seconds(30)));
  EXPECT_EQ(done, 3);

  // Already at zero: the task is posted at once; extra leaves are ignored.
  group.leave();
  bool second = false;
  group.notify(loop, [&] { second = true; });
  loop.runUntilIdle();
  EXPECT_TRUE(second);
}

}  // namespace
}  // namespace platform
