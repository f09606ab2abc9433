// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSession.h"

namespace brenvoldkit {

/// What the application answers to the kit. Every request asks anew; answers may come from any
/// thread that starts a request.
class BrenvoldApiDependencies {
 public:
  virtual ~BrenvoldApiDependencies() = default;

  /// Timeout of the older request path.
  virtual platform::Seconds requestTimeout() const = 0;
  /// The session's server URL; an empty text is a value.
  virtual std::optional<std::string> primaryServerUrl() const = 0;
  /// Lets the application adjust a request of the older path before it is sent.
  virtual void prepare(platform::URLRequest& urlRequest) const = 0;
  /// The session every newer request runs on.
  virtual std::shared_ptr<platform::URLSession> urlSession() const = 0;
  /// Used only when `primaryServerUrl()` gives no value.
  virtual std::optional<std::string> fallbackServerUrl() const = 0;
};

/// Registers the application's dependencies for the rest of the process; a later call replaces
/// them for requests that start afterwards. Thread-safe.
void setupBrenvoldApi(std::shared_ptr<BrenvoldApiDependencies> dependencies);

/// The registered dependencies. Using the kit before registering them is a programming error:
/// the process stops with a message.
std::shared_ptr<BrenvoldApiDependencies> registeredDependencies();

/// What one request uses of the registered dependencies, read once when it starts, so that its
/// server URL and its session come from the same registration.
struct RequestDependencies {
  enum class Server {
    primaryElseFallback,  ///< the primary server URL; the fallback only when there is none
    primaryOnly,
  };

  std::optional<std::string> serverUrl;
  std::shared_ptr<platform::URLSession> session;

  /// Reads the registered dependencies (stopping the process when there are none, as above).
  static RequestDependencies read(Server server = Server::primaryElseFallback);
};

}  // namespace brenvoldkit
