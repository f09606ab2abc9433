// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform {
namespace {

thread_local RunLoop* tRunningLoop = nullptr;
thread_local DispatchQueue* tRunningQueue = nullptr;

constexpr Seconds kMinimumTimerInterval{0.0001};

Clock::Monotonic::duration toDuration(Seconds s) {
  return std::chrono::duration_cast<Clock::Monotonic::duration>(std::max(s, Seconds::zero()));
}

// Marks the calling thread as running `loop` for the lifetime of the scope (nesting restores).
class RunningScope {
 public:
  RunningScope(RunLoop* loop, DispatchQueue* queue)
      : previousLoop_(tRunningLoop), previousQueue_(tRunningQueue) {
    tRunningLoop = loop;
    tRunningQueue = queue;
  }
  ~RunningScope() {
    tRunningLoop = previousLoop_;
    tRunningQueue = previousQueue_;
  }

 private:
  RunLoop* previousLoop_;
  DispatchQueue* previousQueue_;
};

RunLoop*& mainSlot() {
  static RunLoop* loop = new RunLoop();  // never destroyed: callbacks may post during exit
  return loop;
}

}  // namespace

DispatchQueue& DispatchQueue::main() { return RunLoop::main(); }

DispatchQueue* DispatchQueue::current() {
  if (tRunningQueue) return tRunningQueue;
  RunLoop& mainLoop = RunLoop::main();
  return mainLoop.isCurrent() ? &mainLoop : nullptr;
}

void RunLoop::Timer::invalidate() {
  RunLoop* loop = loop_.load();
  if (!loop) {
    valid_ = false;
    return;
  }
  std::lock_guard lock(loop->mutex_);
  valid_ = false;
  if (pending_ != 0) {
    auto it = loop->index_.find(pending_);
    if (it != loop->index_.end()) {
      loop->queue_.erase(it->second);
      loop->index_.erase(it);
    }
    pending_ = 0;
  }
}

bool RunLoop::Timer::isValid() const {
  RunLoop* loop = loop_.load();
  if (!loop) return false;
  std::lock_guard lock(loop->mutex_);
  return valid_;
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), owner_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() {
  std::lock_guard lock(mutex_);
  for (auto& [key, entry] : queue_) {
    if (entry.timer) {
      entry.timer->loop_ = nullptr;
      entry.timer->valid_ = false;
    }
  }
}

RunLoop& RunLoop::main() { return *mainSlot(); }

void RunLoop::setUpMain(std::shared_ptr<Clock> clock) {
  RunLoop& loop = main();
  std::lock_guard lock(loop.mutex_);
  for (auto& [key, entry] : loop.queue_) {
    if (entry.timer) {
      entry.timer->valid_ = false;
      entry.timer->pending_ = 0;
    }
  }
  loop.queue_.clear();
  loop.index_.clear();
  loop.clock_ = std::move(clock);
  loop.stopped_ = false;
  loop.owner_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() {
  RunLoop& mainLoop = main();
  std::lock_guard lock(mainLoop.mutex_);
  return mainLoop.owner_ == std::this_thread::get_id();
}

void RunLoop::assertMainThread(std::string_view who) {
  if (isMainThread()) return;
  Log::error("runloop", std::string(who) + " used off the main thread");
  assert(!"used off the main thread");
}

RunLoop* RunLoop::current() {
  if (tRunningLoop) return tRunningLoop;
  RunLoop& mainLoop = main();
  return mainLoop.isCurrent() ? &mainLoop : nullptr;
}

bool RunLoop::isCurrent() const {
  if (tRunningLoop == this) return true;
  std::lock_guard lock(mutex_);
  return owner_ == std::this_thread::get_id();
}

RunLoop::TaskId RunLoop::insertLocked(Clock::Monotonic due, Entry entry) {
  TaskId id = nextId_++;
  Key key{due, id};
  queue_.emplace(key, std::move(entry));
  index_.emplace(id, key);
  return id;
}

RunLoop::TaskId RunLoop::post(Task task) { return postAfter(Seconds::zero(), std::move(task)); }

RunLoop::TaskId RunLoop::postAfter(Seconds delay, Task task) {
  TaskId id;
  {
    std::lock_guard lock(mutex_);
    id = insertLocked(clock_->now() + toDuration(delay), Entry{std::move(task), nullptr});
  }
  wake_.notify_all();
  return id;
}

bool RunLoop::cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  auto it = index_.find(id);
  if (it == index_.end()) return false;
  queue_.erase(it->second);
  index_.erase(it);
  return true;
}

std::shared_ptr<RunLoop::Timer> RunLoop::scheduleTimer(Seconds interval, bool repeats, Task task,
                                                       Seconds tolerance) {
  interval = std::max(interval, kMinimumTimerInterval);
  std::shared_ptr<Timer> timer(new Timer(this, interval, tolerance, repeats));
  {
    std::lock_guard lock(mutex_);
    timer->pending_ = insertLocked(clock_->now() + toDuration(interval), Entry{std::move(task), timer});
  }
  wake_.notify_all();
  return timer;
}

// Runs the earliest task that is due, if any. The task runs without the lock held.
bool RunLoop::runOneDue() {
  Entry entry;
  Clock::Monotonic due;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    auto it = queue_.begin();
    if (it->first.first > clock_->now()) return false;
    due = it->first.first;
    entry = std::move(it->second);
    index_.erase(it->first.second);
    queue_.erase(it);
    if (entry.timer) entry.timer->pending_ = 0;
  }
  RunningScope scope(this, identity_);
  if (!entry.timer) {
    entry.task();
    return true;
  }
  fireTimer(entry.timer, entry.task);
  // Re-arm a repeating timer unless the task invalidated it.
  std::lock_guard lock(mutex_);
  if (entry.timer->repeats_ && entry.timer->valid_ && entry.timer->loop_.load() == this) {
    auto next = due + toDuration(entry.timer->interval_);
    auto now = clock_->now();
    if (next <= now) {
      // Fires that were missed while nobody ran the loop are skipped, as on the platform.
      auto step = toDuration(entry.timer->interval_);
      next += step * ((now - next) / step + 1);
    }
    entry.timer->pending_ = insertLocked(next, Entry{std::move(entry.task), entry.timer});
  } else if (!entry.timer->repeats_) {
    entry.timer->valid_ = false;
  }
  return true;
}

void RunLoop::fireTimer(const std::shared_ptr<Timer>& timer, Task& task) {
  {
    std::lock_guard lock(mutex_);
    if (!timer->valid_) return;
  }
  task();
}

std::size_t RunLoop::runUntilIdle() {
  std::size_t count = 0;
  while (runOneDue()) ++count;
  return count;
}

void RunLoop::advance(Seconds by) {
  auto manual = std::dynamic_pointer_cast<ManualClock>(clock());
  runUntilIdle();
  if (!manual) return;  // a real clock cannot be moved; only run what is due
  const auto target = manual->now() + toDuration(by);
  for (;;) {
    Clock::Monotonic next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || queue_.begin()->first.first > target) break;
      next = queue_.begin()->first.first;
    }
    manual->advanceTo(next);
    runUntilIdle();
  }
  manual->advanceTo(target);
  runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + toDuration(timeout);
  for (;;) {
    runUntilIdle();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    auto realNow = std::chrono::steady_clock::now();
    if (realNow >= deadline) return done();
    auto wakeAt = deadline;
    if (!queue_.empty() && !clock_->isManual()) {
      auto untilDue = queue_.begin()->first.first - clock_->now();
      wakeAt = std::min(wakeAt, realNow + std::max(untilDue, Clock::Monotonic::duration::zero()));
    }
    // Wake on any post; a manual clock only moves through advance(), so only posts matter then.
    // The predicate is checked under the lock before waiting: a post that landed since
    // runUntilIdle() returned is due already and is run without waiting.
    std::size_t size = queue_.size();
    wake_.wait_until(lock, std::min(wakeAt, realNow + std::chrono::milliseconds(50)),
                     [&] { return hasDueLocked() || queue_.size() != size; });
  }
}

void RunLoop::run() {
  bindToCurrentThread();
  for (;;) {
    runUntilIdle();
    std::unique_lock lock(mutex_);
    if (stopped_) {
      stopped_ = false;
      return;
    }
    if (queue_.empty()) {
      wake_.wait(lock);
    } else {
      auto untilDue = queue_.begin()->first.first - clock_->now();
      if (untilDue > Clock::Monotonic::duration::zero()) {
        // Re-check at least every 50 ms so that a manual clock advanced elsewhere is noticed.
        wake_.wait_for(lock, std::min<Clock::Monotonic::duration>(untilDue, std::chrono::milliseconds(50)));
      }
    }
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::shared_ptr<Clock> RunLoop::clock() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

void RunLoop::bindToCurrentThread() {
  std::lock_guard lock(mutex_);
  owner_ = std::this_thread::get_id();
}

}  // namespace platform
