// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

/// An event loop: tasks posted now or for later, and timers, run in due order on the thread that
/// drives the loop. Time comes from the loop's `Clock`.
///
/// Driving it:
/// - `run()` blocks, waiting in real time, until `stop()`; the application's main thread does this.
/// - `runUntilIdle()` runs whatever is due now (including tasks those tasks post) and returns.
/// - `advance(seconds)` moves a manual clock forward through each due time in order, running
///   what falls due; tests use it instead of sleeping.
/// - `runUntil(done, timeout)` pumps, waiting for posts from other threads, until `done()` holds;
///   for tests whose work finishes on another thread or on sockets.
///
/// A loop may have a wait source (the main loop has the HTTP transport's loads): whenever the loop
/// runs what is due it lets the source move its work on first (and again before the work queued
/// for the end of the pass), and while the source has work it waits on the source's sockets
/// instead of sleeping.
///
/// Tasks and timers on one loop never run concurrently. Posting and cancelling are thread-safe.
class RunLoop final : public DispatchQueue {
 public:
  using TaskId = std::uint64_t;

  /// What a loop waits on besides its tasks and timers. Called on the loop's thread but `wake`.
  class WaitSource {
   public:
    virtual ~WaitSource() = default;
    /// Moves the source's work on without blocking (its callbacks may post to the loop).
    virtual void dispatch() = 0;
    /// Before the loop waits: moves on what the loop's tasks started since the last `dispatch`
    /// (what came meanwhile on its own is for `wait` to see).
    virtual void prepareToWait() { dispatch(); }
    /// Whether the loop should wait in `wait` rather than sleep.
    virtual bool isActive() const = 0;
    /// Blocks until the source has events, `wake` was called, or `timeout` passed.
    virtual void wait(std::chrono::milliseconds timeout) = 0;
    /// Ends the current or the next `wait` at once; from any thread.
    virtual void wake() = 0;
  };

  /// A scheduled timer. Invalidating it (from any thread) stops further firing.
  class Timer {
   public:
    void invalidate();
    bool isValid() const;
    Seconds interval() const { return interval_; }
    Seconds tolerance() const { return tolerance_; }
    bool repeats() const { return repeats_; }

   private:
    friend class RunLoop;
    Timer(RunLoop* loop, Seconds interval, Seconds tolerance, bool repeats)
        : loop_(loop), interval_(interval), tolerance_(tolerance), repeats_(repeats) {}
    std::atomic<RunLoop*> loop_;  // cleared when the loop goes away first
    Seconds interval_;
    Seconds tolerance_;
    bool repeats_;
    TaskId pending_ = 0;  // guarded by the loop's mutex
    bool valid_ = true;   // guarded by the loop's mutex
  };

  explicit RunLoop(std::shared_ptr<Clock> clock = Clock::system());
  ~RunLoop() override;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  /// The process's main loop, bound to the thread that first asked for it.
  static RunLoop& main();
  /// The main loop when one was made, else nullptr (for other threads, which must not make it).
  static RunLoop* mainIfMade();
  /// Posts `task` to the main loop (from any thread).
  static TaskId postToMain(Task task) { return main().post(std::move(task)); }
  /// Whether `queue` is the main loop (without making the main loop when there is none yet).
  static bool isMainLoop(const DispatchQueue* queue);
  /// Whether the calling thread is the main loop's thread.
  static bool isMainThread();
  /// At the entry points of objects that may be used on the main thread only: off it, logs the
  /// calling function and its place as a fault and, in builds with assertions, aborts.
  static void assertMainThread(std::source_location caller = std::source_location::current());
  /// Drops every pending task and timer of the main loop, installs `clock` and binds the loop to the
  /// calling thread: a program does it once before anything runs.
  static void setUpMain(std::shared_ptr<Clock> clock);
  /// The same, for test fixtures (before each test).
  static void resetMainForTesting(std::shared_ptr<Clock> clock) { setUpMain(std::move(clock)); }

  // DispatchQueue
  void async(Task task) override { post(std::move(task)); }
  void asyncAfter(Seconds delay, Task task) override { postAfter(delay, std::move(task)); }
  bool isCurrent() const override;

  TaskId post(Task task);
  TaskId postAfter(Seconds delay, Task task);
  /// Cancels a task that has not run yet. Returns whether it was still pending.
  bool cancel(TaskId id);

  /// Fires `task` after `interval`, and every `interval` after that when `repeats`. The tolerance is
  /// how late the platform may fire it; it is kept for callers to read. Intervals shorter than 0.1 ms
  /// are raised to 0.1 ms.
  std::shared_ptr<Timer> scheduleTimer(Seconds interval, bool repeats, Task task, Seconds tolerance = Seconds::zero());

  /// Runs `work` at once, on the loop's thread, as a task of the loop: for what reaches the loop
  /// from outside its queue (a user's input, the screen's layout). Inside a task it is part of that
  /// task; else it is a task of its own, and what it queues for the end of the pass runs before
  /// this returns, once the loop's source moved on.
  void runAsTask(const std::function<void()>& work);

  std::size_t runUntilIdle();
  void advance(Seconds by);
  bool runUntil(const std::function<bool()>& done, Seconds timeout);
  void run();
  void stop();

  /// Installs the loop's wait source (once; it must outlive the loop).
  void setWaitSource(WaitSource* source);
  /// Makes the loop look at its tasks and source again if it waits now; from any thread.
  void wakeUp();

  std::size_t pendingCount() const;
  /// When the calling thread runs a task of a loop: queues `task` to run on that loop once it has
  /// run everything due (before it waits, or returns from `runUntilIdle`), once per call, and
  /// returns true. Elsewhere returns false and does nothing: the caller does the work now.
  static bool performAtEndOfPass(Task task);
  /// The loop that is running a task on this thread, else the main loop when this is its thread,
  /// else nullptr.
  static RunLoop* current();
  /// A number that names the task (or the batch of end-of-pass work) this thread runs on a loop
  /// now, new for each one and again once a loop driven inside it has run others; 0 outside them.
  static std::uint64_t currentTaskNumber();
  std::shared_ptr<Clock> clock() const;

 private:
  struct Entry {
    Task task;
    std::shared_ptr<Timer> timer;  // set for timer firings
  };
  using Key = std::pair<Clock::Monotonic, TaskId>;
  /// A task posted without a delay: due when it was posted.
  struct Posted {
    Key key;
    Task task;
  };

  TaskId insertLocked(Clock::Monotonic due, Entry entry);
  /// When the earliest pending task is due; none without pending tasks.
  std::optional<Clock::Monotonic> nextDueLocked() const;
  bool hasDueLocked() const {
    const auto next = nextDueLocked();
    return next && *next <= clock_->now();
  }
  bool runOneDue(bool& endOfPassWaits);
  bool hasEndOfPass() const;
  /// Runs the tasks queued by `performAtEndOfPass`; false when there were none.
  bool runEndOfPass();
  void fireTimer(const std::shared_ptr<Timer>& timer, Task& task);
  void bindToCurrentThread();
  /// Whether a wait ends when the next task is due by the loop's clock.
  enum class FollowDueTimes { always, unlessClockIsManual };
  /// Waits until something may be due, the source had events, a wake-up, or `deadline` (real
  /// time), and when it follows due times no longer than until the next task is due.
  void waitForWork(std::chrono::steady_clock::time_point deadline, FollowDueTimes follow);
  void signalLocked();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<Clock> clock_;
  std::map<Key, Entry> queue_;             // timers and delayed tasks
  std::unordered_map<TaskId, Key> index_;  // of `queue_`
  /// Tasks posted without a delay, in the order of their keys (the loop's clock never goes back):
  /// the most frequent kind of task needs neither a node of the tree nor one of the index.
  std::deque<Posted> posted_;
  std::vector<Task> endOfPass_;
  TaskId nextId_ = 1;
  bool stopped_ = false;
  enum class Waiting { no, condition, source };
  Waiting waiting_ = Waiting::no;
  bool wakeRequested_ = false;
  std::atomic<WaitSource*> source_{nullptr};
  std::atomic<std::thread::id> owner_;  // written under the mutex, read without it
  DispatchQueue* identity_ = this;      // what DispatchQueue::current() reports while we run tasks

  friend class SerialQueue;
};

}  // namespace platform
