// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceInfo.h"

namespace platform {
class DispatchQueue;
}
namespace platform::security {
class Keychain;
}

namespace brenvold {

/// The platform's facilities the application runs on (clock, data home, device, keychain): built
/// and owned by the program driver or by a test, and handed to the platform when made current.
/// Until an environment is made current, a default one answers: the platform as it is. What the
/// areas install (sessions, managers, screen factories) sits in each area's own slot (`Installed`).
class AppEnvironment {
 public:
  // --- Facilities (none: leave the platform's as they are) ---------------------------------------

  /// The main run loop's clock.
  std::shared_ptr<platform::Clock> clock;
  /// The folder of the application's files and defaults ("defaults" under it).
  std::optional<std::filesystem::path> dataHome;
  std::optional<platform::DeviceInfo> device;
  std::shared_ptr<platform::security::Keychain> keychain;
  /// Where pictures are decoded (none: the picture loader's own queue).
  std::shared_ptr<platform::DispatchQueue> pictureDecodes;

  /// The environment in use.
  static std::shared_ptr<AppEnvironment> current();

  /// Makes an environment current, its facilities going to the platform, until the scope ends; the
  /// one current before comes back then (the platform's facilities stay as they are).
  class Scope {
   public:
    explicit Scope(std::shared_ptr<AppEnvironment> environment);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<AppEnvironment> previous_;
  };
};

}  // namespace brenvold
