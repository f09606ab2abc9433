// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/support/UserLifetime.h"
#include "platform/foundation/DispatchQueue.h"

namespace brenvold {

/// `handler` wrapped so that each call is posted to `queue` (which must outlive the wrapper's
/// calls): the kit answers where its session answers, the education models work on the main queue.
/// The argument types are named: postingTo<Result<Lesson>>(queue, handler).
template <class... Args>
std::function<void(Args...)> postingTo(platform::DispatchQueue& queue,
                                       std::type_identity_t<std::function<void(Args...)>> handler) {
  return [&queue, handler = std::move(handler)](Args... args) {
    queue.async([handler, ... args = std::move(args)]() mutable { handler(std::move(args)...); });
  };
}

// The teacher's work is guarded by the user's token alone: an answer, a timer or an alert's button
// that comes after the teacher left (logout, a refused answer, an invitation, a withdrawal, or the
// user's requests cancelled as the user ended) shows, writes, opens and sends nothing.

/// `handler` for the user of `user`: a call runs it only while that user has not left.
template <class... Args>
std::function<void(Args...)> forUser(UserLifetime::Token user,
                                     std::type_identity_t<std::function<void(Args...)>> handler) {
  return [user = std::move(user), handler = std::move(handler)](Args... args) {
    if (user.current()) handler(std::forward<Args>(args)...);
  };
}

/// The same for a screen, which it holds weakly: `handler(screen, args...)` runs only while the
/// user has not left and the screen still lives.
template <class... Args, class Screen>
std::function<void(Args...)> forUser(UserLifetime::Token user, const std::shared_ptr<Screen>& screen,
                                     std::type_identity_t<std::function<void(Screen&, Args...)>> handler) {
  return [user = std::move(user), weak = std::weak_ptr<Screen>(screen), handler = std::move(handler)](Args... args) {
    if (!user.current()) return;
    if (auto alive = weak.lock()) handler(*alive, std::forward<Args>(args)...);
  };
}

/// An answer posted to `queue`, then handled only while the user of `user` has not left.
template <class... Args>
std::function<void(Args...)> postingTo(platform::DispatchQueue& queue, UserLifetime::Token user,
                                       std::type_identity_t<std::function<void(Args...)>> handler) {
  return postingTo<Args...>(queue, forUser<Args...>(std::move(user), std::move(handler)));
}

/// An answer posted to `queue`, then handled by the screen only while the user of `user` has not
/// left and the screen still lives.
template <class... Args, class Screen>
std::function<void(Args...)> postingTo(platform::DispatchQueue& queue, UserLifetime::Token user,
                                       const std::shared_ptr<Screen>& screen,
                                       std::type_identity_t<std::function<void(Screen&, Args...)>> handler) {
  return postingTo<Args...>(queue, forUser<Args...>(std::move(user), screen, std::move(handler)));
}

}  // namespace brenvold
