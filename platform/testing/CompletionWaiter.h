// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace platform::testing {

/// Hands out a completion and waits for it to be called. The test fails when the completion is
/// not called within the timeout, and when it is called a second time (at any time, from any
/// thread). With a run loop to pump, waiting runs that loop (for completions posted to it).
template <typename... T>
class CompletionWaiter {
 public:
  using Values = std::tuple<std::decay_t<T>...>;

  explicit CompletionWaiter(Seconds timeout = Seconds(10), RunLoop* pump = nullptr)
      : state_(std::make_shared<State>()), timeout_(timeout), pump_(pump) {}

  /// The completion to hand to the code under test (copyable; every copy counts as the same).
  std::function<void(T...)> callback() const {
    return [state = state_](T... values) {
      std::lock_guard lock(state->mutex);
      if (++state->calls > 1) {
        ADD_FAILURE() << "completion called " << state->calls << " times";
        return;
      }
      state->values.emplace(std::forward<T>(values)...);
      state->cv.notify_all();
    };
  }

  /// Waits for the call; no value (and a failed test) on timeout.
  std::optional<Values> wait() {
    bool done = false;
    if (pump_) {
      done = pump_->runUntil([this] { return called(); }, timeout_);
    } else {
      std::unique_lock lock(state_->mutex);
      done = state_->cv.wait_for(lock, timeout_, [this] { return state_->calls > 0; });
    }
    if (!done) {
      ADD_FAILURE() << "completion not called within " << timeout_.count() << " s";
      return std::nullopt;
    }
    std::lock_guard lock(state_->mutex);
    return state_->values;
  }

  bool called() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls > 0;
  }
  int callCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    std::optional<Values> values;
  };
  std::shared_ptr<State> state_;
  Seconds timeout_;
  RunLoop* pump_;
};

}  // namespace platform::testing
