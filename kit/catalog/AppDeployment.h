// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/catalog/DeploymentProvider.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The installation report that asks the server to deploy an app version to this device, and the
/// deployment the server answers with. Fields other than `deploymentProviders` are optional keys
/// (absent or null: no value) written only when present; `deploymentProviders` is a required key
/// and always written. A new report has `versionUuid` "" (present), which decoding replaces.
struct AppDeployment {
  enum class BatteryState { charging, notCharging, unknown };

  std::optional<std::string> versionUuid = std::string{};
  std::optional<std::string> deviceUuid;
  std::optional<std::string> deviceOsVersion;
  std::optional<std::string> deviceModel;
  std::optional<std::string> deviceDetailedModel;
  std::optional<std::string> deviceName;
  std::optional<std::string> platform;
  std::optional<BatteryState> batteryState;
  std::optional<std::int64_t> batteryLevel;
  std::optional<bool> successful;
  std::optional<bool> allowDirectDownload;
  std::vector<DeploymentProvider> deploymentProviders;

  /// The providers' types without repeats, joined with ", " in ascending order; "" without any.
  std::string deploymentProviderTypesString() const;

  friend bool operator==(const AppDeployment&, const AppDeployment&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("versionUuid", r.versionUuid);
    f("deviceUuid", r.deviceUuid);
    f("deviceOsVersion", r.deviceOsVersion);
    f("deviceModel", r.deviceModel);
    f("deviceDetailedModel", r.deviceDetailedModel);
    f("deviceName", r.deviceName);
    f("platform", r.platform);
    f("batteryState", r.batteryState);
    f("batteryLevel", r.batteryLevel);
    f("successful", r.successful);
    f("allowDirectDownload", r.allowDirectDownload);
    f("deploymentProviders", r.deploymentProviders);
  }
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::AppDeployment::BatteryState> {
  using E = brenvoldkit::AppDeployment::BatteryState;
  static constexpr std::array cases{
      std::pair{E::charging, std::string_view{"CHARGING"}},
      std::pair{E::notCharging, std::string_view{"NOT_CHARGING"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
