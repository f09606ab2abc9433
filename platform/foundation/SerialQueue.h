// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform {

/// A serial background queue: its own thread runs the tasks one after another, in order of posting
/// (delayed tasks in order of their due time). Destroying the queue runs what is already due, then
/// joins the thread; tasks posted for later are dropped.
class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label, std::shared_ptr<Clock> clock = Clock::system());
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Task task) override;
  void asyncAfter(Seconds delay, Task task) override;
  bool isCurrent() const override;
  /// Runs `task` on the queue and waits for it. Must not be called from the queue itself.
  void sync(Task task);

  const std::string& label() const { return label_; }

 private:
  std::string label_;
  RunLoop loop_;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace platform
