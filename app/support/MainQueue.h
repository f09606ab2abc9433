// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <utility>

#include "app/support/UserLifetime.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {

// The application's one way to hand work to the main run loop, from any thread: after what is
// queued there, or after a delay. The forms with an owner are bound to its lifetime: the call runs
// with the owner only if it still lives then, and the queue does not keep it alive. The form with
// a user's token is that user's timer: the user's end cancels it.

inline platform::RunLoop::TaskId postToMain(platform::RunLoop::Task call) {
  return platform::RunLoop::main().post(std::move(call));
}

inline platform::RunLoop::TaskId postToMainAfter(platform::Seconds delay, platform::RunLoop::Task call) {
  return platform::RunLoop::main().postAfter(delay, std::move(call));
}

template <typename Owner, typename Call>
platform::RunLoop::Task boundTo(std::weak_ptr<Owner> owner, Call call) {
  return [owner = std::move(owner), call = std::move(call)]() mutable {
    if (auto alive = owner.lock()) call(*alive);
  };
}

/// `call(owner)` on the main run loop, if the owner still lives then.
template <typename Owner, typename Call>
platform::RunLoop::TaskId postToMain(std::weak_ptr<Owner> owner, Call call) {
  return postToMain(boundTo(std::move(owner), std::move(call)));
}
template <typename Owner, typename Call>
platform::RunLoop::TaskId postToMain(const std::shared_ptr<Owner>& owner, Call call) {
  return postToMain(std::weak_ptr<Owner>(owner), std::move(call));
}

/// `call(owner)` on the main run loop after `delay`, if the owner still lives then.
template <typename Owner, typename Call>
platform::RunLoop::TaskId postToMainAfter(platform::Seconds delay, std::weak_ptr<Owner> owner, Call call) {
  return postToMainAfter(delay, boundTo(std::move(owner), std::move(call)));
}
template <typename Owner, typename Call>
platform::RunLoop::TaskId postToMainAfter(platform::Seconds delay, const std::shared_ptr<Owner>& owner, Call call) {
  return postToMainAfter(delay, std::weak_ptr<Owner>(owner), std::move(call));
}

/// `call` on the main run loop after `delay`, for the user of `user` (main thread only): the user's
/// end cancels it, and for a user who has left nothing is posted.
inline void postToMainAfter(platform::Seconds delay, const UserLifetime::Token& user, platform::RunLoop::Task call) {
  if (!user.current()) return;
  // The timer keeps its registration until it runs; the stop cancels the timer.
  auto registration = std::make_shared<UserLifetime::Registration>();
  const auto timer = postToMainAfter(delay, [registration, user, call = std::move(call)] {
    registration->reset();
    if (user.current()) call();
  });
  *registration = user.stopOnEnd([timer] { platform::RunLoop::main().cancel(timer); });
}

}  // namespace brenvold
