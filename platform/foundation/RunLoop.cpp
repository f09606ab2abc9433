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
thread_local std::uint64_t tTaskNumber = 0;
std::atomic<std::uint64_t> gTaskNumbers{0};

constexpr Seconds kMinimumTimerInterval{0.0001};

Clock::Monotonic::duration toDuration(Seconds s) {
  return std::chrono::duration_cast<Clock::Monotonic::duration>(std::max(s, Seconds::zero()));
}

// Marks the calling thread as running `loop` for the lifetime of the scope (nesting restores).
class RunningScope {
 public:
  RunningScope(RunLoop* loop, DispatchQueue* queue)
      : previousLoop_(tRunningLoop), previousQueue_(tRunningQueue), nested_(tTaskNumber != 0) {
    tRunningLoop = loop;
    tRunningQueue = queue;
    tTaskNumber = ++gTaskNumbers;
  }
  ~RunningScope() {
    tRunningLoop = previousLoop_;
    tRunningQueue = previousQueue_;
    // The task around a nested loop goes on after other tasks ran: it is not the task it was.
    tTaskNumber = nested_ ? ++gTaskNumbers : 0;
  }

 private:
  RunLoop* previousLoop_;
  DispatchQueue* previousQueue_;
  bool nested_;
};

std::atomic<RunLoop*> gMainLoop{nullptr};  // set once the main loop exists

RunLoop*& mainSlot() {
  static RunLoop* loop = [] {
    auto* made = new RunLoop();  // never destroyed: callbacks may post during exit
    gMainLoop.store(made);
    return made;
  }();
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
  // The firing goes once the lock is let go: what its task holds may cancel or post.
  decltype(loop->queue_)::node_type dropped;
  std::lock_guard lock(loop->mutex_);
  valid_ = false;
  if (pending_ != 0) {
    auto it = loop->index_.find(pending_);
    if (it != loop->index_.end()) {
      dropped = loop->queue_.extract(it->second);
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

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)), owner_(std::this_thread::get_id()) {}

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

RunLoop* RunLoop::mainIfMade() { return gMainLoop.load(); }

void RunLoop::setUpMain(std::shared_ptr<Clock> clock) {
  RunLoop& loop = main();
  // The tasks left go once the lock is let go: what they hold may cancel or post.
  decltype(loop.queue_) queue;
  decltype(loop.posted_) posted;
  std::lock_guard lock(loop.mutex_);
  for (auto& [key, entry] : loop.queue_) {
    if (entry.timer) {
      entry.timer->valid_ = false;
      entry.timer->pending_ = 0;
    }
  }
  queue.swap(loop.queue_);
  loop.index_.clear();
  posted.swap(loop.posted_);
  loop.clock_ = std::move(clock);
  loop.stopped_ = false;
  loop.owner_.store(std::this_thread::get_id());
}

bool RunLoop::isMainLoop(const DispatchQueue* queue) {
  const RunLoop* loop = gMainLoop.load();
  return loop && queue == loop;
}

bool RunLoop::isMainThread() { return main().owner_.load() == std::this_thread::get_id(); }

void RunLoop::assertMainThread(std::source_location caller) {
  if (isMainThread()) return;
  Log::error("runloop", std::string(caller.function_name()) + " (" + caller.file_name() + ":" +
                            std::to_string(caller.line()) + ") used off the main thread");
  assert(!"used off the main thread");
}

RunLoop* RunLoop::current() {
  if (tRunningLoop) return tRunningLoop;
  RunLoop& mainLoop = main();
  return mainLoop.isCurrent() ? &mainLoop : nullptr;
}

bool RunLoop::isCurrent() const { return tRunningLoop == this || owner_.load() == std::this_thread::get_id(); }

RunLoop::TaskId RunLoop::insertLocked(Clock::Monotonic due, Entry entry) {
  TaskId id = nextId_++;
  Key key{due, id};
  queue_.emplace(key, std::move(entry));
  index_.emplace(id, key);
  return id;
}

std::optional<Clock::Monotonic> RunLoop::nextDueLocked() const {
  std::optional<Clock::Monotonic> next;
  if (!queue_.empty()) next = queue_.begin()->first.first;
  if (!posted_.empty() && (!next || posted_.front().key.first < *next)) next = posted_.front().key.first;
  return next;
}

RunLoop::TaskId RunLoop::post(Task task) { return postAfter(Seconds::zero(), std::move(task)); }

RunLoop::TaskId RunLoop::postAfter(Seconds delay, Task task) {
  std::lock_guard lock(mutex_);
  const auto due = clock_->now() + toDuration(delay);
  TaskId id = 0;
  if (delay == Seconds::zero()) {
    id = nextId_++;
    posted_.push_back(Posted{{due, id}, std::move(task)});
  } else {
    id = insertLocked(due, Entry{std::move(task), nullptr});
  }
  signalLocked();
  return id;
}

void RunLoop::signalLocked() {
  if (waiting_ == Waiting::source) {
    source_.load()->wake();
  } else if (waiting_ == Waiting::condition) {
    wake_.notify_all();
  }
}

void RunLoop::setWaitSource(WaitSource* source) { source_.store(source); }

void RunLoop::wakeUp() {
  std::lock_guard lock(mutex_);
  if (owner_.load() == std::this_thread::get_id()) return;  // the loop looks before it waits
  wakeRequested_ = true;
  signalLocked();
}

bool RunLoop::cancel(TaskId id) {
  // The task goes once the lock is let go: what it holds may end work that cancels or posts.
  std::unique_lock lock(mutex_);
  if (auto it = index_.find(id); it != index_.end()) {
    const auto dropped = queue_.extract(it->second);
    index_.erase(it);
    lock.unlock();
    return true;
  }
  const auto posted = std::lower_bound(posted_.begin(), posted_.end(), id,
                                       [](const Posted& p, TaskId wanted) { return p.key.second < wanted; });
  if (posted == posted_.end() || posted->key.second != id) return false;
  const auto dropped = std::move(posted->task);
  posted_.erase(posted);
  lock.unlock();
  return true;
}

std::shared_ptr<RunLoop::Timer> RunLoop::scheduleTimer(Seconds interval, bool repeats, Task task, Seconds tolerance) {
  interval = std::max(interval, kMinimumTimerInterval);
  std::shared_ptr<Timer> timer(new Timer(this, interval, tolerance, repeats));
  std::lock_guard lock(mutex_);
  timer->pending_ = insertLocked(clock_->now() + toDuration(interval), Entry{std::move(task), timer});
  signalLocked();
  return timer;
}

// Runs the earliest task that is due, if any. The task runs without the lock held. When none is
// due, tells whether work waits for the end of the pass.
bool RunLoop::runOneDue(bool& endOfPassWaits) {
  Entry entry;
  Clock::Monotonic due;
  {
    std::lock_guard lock(mutex_);
    endOfPassWaits = !endOfPass_.empty();
    if (!posted_.empty() && (queue_.empty() || posted_.front().key < queue_.begin()->first)) {
      if (posted_.front().key.first > clock_->now()) return false;
      due = posted_.front().key.first;
      entry.task = std::move(posted_.front().task);
      posted_.pop_front();
    } else {
      if (queue_.empty()) return false;
      auto it = queue_.begin();
      if (it->first.first > clock_->now()) return false;
      due = it->first.first;
      entry = std::move(it->second);
      index_.erase(it->first.second);
      queue_.erase(it);
      if (entry.timer) entry.timer->pending_ = 0;
    }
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

void RunLoop::runAsTask(const std::function<void()>& work) {
  if (tRunningLoop) {
    work();
    return;
  }
  {
    RunningScope scope(this, identity_);
    work();
  }
  WaitSource* source = source_.load();
  while (hasEndOfPass()) {
    if (source) source->dispatch();
    runEndOfPass();
  }
}

std::size_t RunLoop::runUntilIdle() {
  WaitSource* source = source_.load();
  if (source) source->dispatch();
  std::size_t count = 0;
  for (;;) {
    bool endOfPassWaits = false;
    while (runOneDue(endOfPassWaits)) ++count;
    if (!endOfPassWaits) return count;
    // What the pass's tasks started moves on first (a request whose connection opened meanwhile
    // is sent): the pass's deferred work may wait on the disk.
    if (source) source->dispatch();
    runEndOfPass();
  }
}

bool RunLoop::hasEndOfPass() const {
  std::lock_guard lock(mutex_);
  return !endOfPass_.empty();
}

bool RunLoop::performAtEndOfPass(Task task) {
  RunLoop* loop = tRunningLoop;
  if (!loop) return false;
  std::lock_guard lock(loop->mutex_);
  loop->endOfPass_.push_back(std::move(task));
  return true;
}

bool RunLoop::runEndOfPass() {
  std::vector<Task> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(endOfPass_);
  }
  if (tasks.empty()) return false;
  RunningScope scope(this, identity_);  // what they queue runs in this pass too
  for (auto& task : tasks) task();
  return true;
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
      const auto due = nextDueLocked();
      if (!due || *due > target) break;
      next = *due;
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
    auto realNow = std::chrono::steady_clock::now();
    if (realNow >= deadline) return done();
    // A manual clock only moves through advance(): only posts (and the source) matter then.
    waitForWork(std::min(deadline, realNow + std::chrono::milliseconds(50)), FollowDueTimes::unlessClockIsManual);
  }
}

void RunLoop::run() {
  bindToCurrentThread();
  for (;;) {
    runUntilIdle();
    bool idle;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) {
        stopped_ = false;
        return;
      }
      idle = queue_.empty() && posted_.empty();
    }
    // Re-check at least every 50 ms while tasks wait, so that a manual clock advanced elsewhere
    // is noticed.
    waitForWork(std::chrono::steady_clock::now() + (idle ? std::chrono::hours(1) : std::chrono::milliseconds(50)),
                FollowDueTimes::always);
  }
}

void RunLoop::waitForWork(std::chrono::steady_clock::time_point deadline, FollowDueTimes follow) {
  WaitSource* source = source_.load();
  if (source) source->prepareToWait();  // starts what the tasks just run asked for
  std::unique_lock lock(mutex_);
  if (hasDueLocked() || stopped_ || wakeRequested_) {
    wakeRequested_ = false;
    return;
  }
  auto limit = deadline - std::chrono::steady_clock::now();
  const bool followDueTimes = follow == FollowDueTimes::always || !clock_->isManual();
  if (const auto next = followDueTimes ? nextDueLocked() : std::nullopt) limit = std::min(limit, *next - clock_->now());
  if (limit <= std::chrono::steady_clock::duration::zero()) return;
  if (source && source->isActive()) {
    waiting_ = Waiting::source;
    lock.unlock();
    source->wait(std::chrono::ceil<std::chrono::milliseconds>(limit));
    lock.lock();
  } else {
    waiting_ = Waiting::condition;
    wake_.wait_for(lock, limit);
  }
  waiting_ = Waiting::no;
  wakeRequested_ = false;
}

void RunLoop::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  signalLocked();
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + posted_.size();
}

std::uint64_t RunLoop::currentTaskNumber() { return tTaskNumber; }

std::shared_ptr<Clock> RunLoop::clock() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

void RunLoop::bindToCurrentThread() {
  std::lock_guard lock(mutex_);
  owner_.store(std::this_thread::get_id());
}

}  // namespace platform
