// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/SerialQueue.h"

#include <cassert>
#include <future>

namespace platform {

// Feeds tasks to a run loop that one dedicated thread drives until the destructor stops and joins
// it; the constructor waits until that thread has stored threadId_, so isCurrent and sync do not
// read it unset.
SerialQueue::SerialQueue(std::string label, std::shared_ptr<Clock> clock)
    : label_(std::move(label)), loop_(std::move(clock)) {
  loop_.identity_ = this;
  std::promise<void> started;
  thread_ = std::thread([this, &started] {
    threadId_ = std::this_thread::get_id();
    started.set_value();
    loop_.run();
  });
  started.get_future().wait();
}

SerialQueue::~SerialQueue() {
  loop_.stop();
  thread_.join();
  loop_.runUntilIdle();  // anything posted between the last pass and the stop
}

void SerialQueue::async(Task task) { loop_.post(std::move(task)); }

void SerialQueue::asyncAfter(Seconds delay, Task task) { loop_.postAfter(delay, std::move(task)); }

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == threadId_; }

void SerialQueue::sync(Task task) {
  assert(!isCurrent() && "SerialQueue::sync called from its own queue");
  std::promise<void> done;
  // Capturing by reference holds because sync waits for the promise, which is set after the task
  // has run.
  loop_.post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace platform
