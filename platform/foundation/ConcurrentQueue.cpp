// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/ConcurrentQueue.h"

#include <algorithm>

namespace platform {
namespace {

thread_local const ConcurrentQueue* tWorkingFor = nullptr;

}  // namespace

ConcurrentQueue::ConcurrentQueue(std::string label, std::size_t threads) : label_(std::move(label)) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

ConcurrentQueue::~ConcurrentQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

ConcurrentQueue& ConcurrentQueue::background() {
  // Never destroyed: its threads may be inside a blocking call when the process ends.
  static auto* queue = new ConcurrentQueue("background", 4);
  return *queue;
}

void ConcurrentQueue::async(Task task) { asyncAfter(Seconds::zero(), std::move(task)); }

void ConcurrentQueue::asyncAfter(Seconds delay, Task task) {
  const auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(delay, Seconds::zero()));
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace(Due{due, nextSequence_++}, std::move(task));
  }
  wake_.notify_one();
}

bool ConcurrentQueue::isCurrent() const { return tWorkingFor == this; }

std::size_t ConcurrentQueue::unfinishedCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size() + running_;
}

void ConcurrentQueue::work() {
  tWorkingFor = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (!tasks_.empty() && tasks_.begin()->first.first <= now) {
      Task task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
      ++running_;
      // Another thread may take the next one while this one runs.
      if (!tasks_.empty()) wake_.notify_one();
      lock.unlock();
      task();
      task = nullptr;  // what the task holds goes before it counts as finished
      lock.lock();
      --running_;
      continue;
    }
    if (stopping_) return;
    if (tasks_.empty()) {
      wake_.wait(lock);
    } else {
      const auto firstDue = tasks_.begin()->first.first;  // the node may go while this thread waits
      wake_.wait_until(lock, firstDue);
    }
  }
}

}  // namespace platform
