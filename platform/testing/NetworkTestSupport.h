// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"
#include "platform/testing/CompletionWaiter.h"

namespace platform::testing {

using SessionWaiter =
    CompletionWaiter<std::optional<Data>, std::optional<HTTPURLResponse>, std::optional<NetworkError>>;

inline URL urlOf(const std::string& text) {
  auto url = URL::fromString(text);
  if (!url) ADD_FAILURE() << "not a URL: " << text;
  return url ? *url : *URL::fromString("http://invalid.invalid/");
}

inline std::optional<NetworkError::Kind> kindOf(const std::optional<NetworkError>& error) {
  return error ? std::optional(error->kind()) : std::nullopt;
}

/// Runs the main loop until no network load is under way, at most `patience`: a test that ends so
/// leaves no connection behind for the next test, which replaces the main loop.
inline bool finishActiveLoads(Seconds patience = Seconds(10)) {
  return RunLoop::main().runUntil([] { return HttpTransport::shared().activeLoadCount() == 0; }, patience);
}

}  // namespace platform::testing
