// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/URL.h"

namespace brenvold {

/// What the application answers to the kit, computed on every call from the session singletons
/// (the coordinator through `sharedDataManager()`, `ModernDataManager::instance()`,
/// `AppSettings::instance()`); nothing is cached here.
class AppBrenvoldApiDependencies : public brenvoldkit::BrenvoldApiDependencies {
 public:
  static constexpr double kDefaultRequestTimeout = 60.0;

  /// Registers one instance with the kit; launch calls it before anything else.
  static void setup();

  /// The branding configuration's connection timeout, else 60 s.
  platform::Seconds requestTimeout() const override;
  /// The server URL of the current login.
  std::optional<std::string> primaryServerUrl() const override;
  /// The device headers bound to their origins, then the coordinator's additions.
  void prepare(platform::URLRequest& urlRequest) const override;
  /// The newer session's URL session, made on first use and kept there.
  std::shared_ptr<platform::URLSession> urlSession() const override;
  /// The enrolment server URL.
  std::optional<std::string> fallbackServerUrl() const override;
};

/// Whether the URL's host is exactly "localhost" or "127.0.0.1".
bool isLocalhost(const platform::URL& url);

}  // namespace brenvold
