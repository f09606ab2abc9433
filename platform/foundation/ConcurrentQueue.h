// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

/// A queue whose tasks run on a few threads of its own, several at a time and in no guaranteed
/// order (delayed tasks once their time, on the steady clock, has come). Destroying the queue runs
/// what is already due, then joins the threads; tasks posted for later are dropped.
class ConcurrentQueue final : public DispatchQueue {
 public:
  ConcurrentQueue(std::string label, std::size_t threads);
  ~ConcurrentQueue() override;
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  /// The process's queue for background work: four threads that live as long as the process
  /// (a task still running at exit, such as a connection attempt, does not hold the exit up).
  static ConcurrentQueue& background();

  void async(Task task) override;
  void asyncAfter(Seconds delay, Task task) override;
  /// True on the queue's threads.
  bool isCurrent() const override;
  /// Tasks posted and not finished yet (delayed ones included): 0 when the queue has nothing to do.
  std::size_t unfinishedCount() const;

  const std::string& label() const { return label_; }

 private:
  using Due = std::pair<std::chrono::steady_clock::time_point, std::uint64_t>;

  void work();

  std::string label_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Due, Task> tasks_;
  std::uint64_t nextSequence_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform
