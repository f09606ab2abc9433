// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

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

}  // namespace brenvold
