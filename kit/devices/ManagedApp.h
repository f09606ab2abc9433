// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/devices/AppVersionModelProtocol.h"
#include "kit/devices/ManagedAppStatus.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One app that device management manages on a device. Every field is optional; only
/// `identifier` and `status` mean something to the application, the rest is carried.
struct ManagedApp {
  std::optional<std::string> deviceUuid;
  std::optional<std::string> externalVersionIdentifier;
  std::optional<bool> hasConfiguration;
  std::optional<bool> hasFeedback;
  std::optional<std::string> identifier;  ///< bundle identifier
  std::optional<bool> isValidated;
  std::optional<std::int64_t> managementFlags;
  std::optional<ManagedAppStatus> status;
  std::optional<std::string> unusedRedemptionCode;
  std::optional<std::string> uuid;

  /// Whether this is the app of the catalogue version (by bundle identifier).
  bool isSameApp(const AppVersionModelProtocol& version) const;

  friend bool operator==(const ManagedApp&, const ManagedApp&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("deviceUuid", r.deviceUuid);
    f("externalVersionIdentifier", r.externalVersionIdentifier);
    f("hasConfiguration", r.hasConfiguration);
    f("hasFeedback", r.hasFeedback);
    f("identifier", r.identifier);
    f("isValidated", r.isValidated);
    f("managementFlags", r.managementFlags);
    f("status", r.status);
    f("unusedRedemptionCode", r.unusedRedemptionCode);
    f("uuid", r.uuid);
  }
};

}  // namespace brenvoldkit
