// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSession.h"

namespace brenvoldkit::testing {

/// The application's dependencies object, with answers the test sets.
class FakeDependencies final : public BrenvoldApiDependencies {
 public:
  platform::Seconds timeout{60};
  std::optional<std::string> primary;
  std::optional<std::string> fallback;
  std::shared_ptr<platform::URLSession> session;
  /// Device headers the hook adds to older-path requests (as the application does for its server).
  std::optional<std::string> deviceKey;
  mutable std::atomic<int> prepareCalls{0};

  platform::Seconds requestTimeout() const override { return timeout; }
  std::optional<std::string> primaryServerUrl() const override { return primary; }
  void prepare(platform::URLRequest& request) const override {
    ++prepareCalls;
    if (deviceKey) request.setValue(*deviceKey, "Brenvold-Device-Key");
    request.setValue("Brenvold/1.0", "User-Agent");
    request.setValue("application/json; charset=utf-8", "Accept");
  }
  std::shared_ptr<platform::URLSession> urlSession() const override { return session; }
  std::optional<std::string> fallbackServerUrl() const override { return fallback; }
};

}  // namespace brenvoldkit::testing
