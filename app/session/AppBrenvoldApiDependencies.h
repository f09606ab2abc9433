// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/URL.h"

namespace brenvold {

class AppSettings;
class DataManager;
class DataManagerProtocol;
class ModernDataManager;

/// What the application answers to the kit, computed on every call from the session of the user
/// whose session runs then (`Source`); nothing is cached here. The application starts its kit
/// requests on the main thread only; code of a user who has left sends nothing (its user's token
/// says so), so the user whose session runs is the one whose code asks.
class AppBrenvoldApiDependencies : public brenvoldkit::BrenvoldApiDependencies {
 public:
  static constexpr double kDefaultRequestTimeout = 60.0;

  /// The user's session (server, time-out, request preparation) and its newer session state (URL
  /// session, device headers); parts missing where there is no user.
  struct User {
    std::shared_ptr<DataManagerProtocol> session;
    std::shared_ptr<ModernDataManager> newer;
  };
  using Source = std::function<User()>;

  /// Registers one instance over the user of `coordinator` with the kit; the program calls it
  /// before anything else.
  static void setup(const std::shared_ptr<const DataManager>& coordinator);

  AppBrenvoldApiDependencies(Source user, std::shared_ptr<AppSettings> settings)
      : user_(std::move(user)), settings_(std::move(settings)) {}

  /// The branding configuration's connection timeout, else 60 s.
  platform::Seconds requestTimeout() const override;
  /// The server URL of the current login.
  std::optional<std::string> primaryServerUrl() const override;
  /// The device headers bound to their origins, then the session's additions.
  void prepare(platform::URLRequest& urlRequest) const override;
  /// The newer session's URL session, made on first use and kept there.
  std::shared_ptr<platform::URLSession> urlSession() const override;
  /// The enrolment server URL.
  std::optional<std::string> fallbackServerUrl() const override;

 private:
  Source user_;
  std::shared_ptr<AppSettings> settings_;
};

/// Whether the URL's host is exactly "localhost" or "127.0.0.1".
bool isLocalhost(const platform::URL& url);

}  // namespace brenvold
