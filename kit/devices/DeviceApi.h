// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "kit/devices/Action.h"
#include "kit/devices/Device.h"
#include "kit/devices/DevicePolicyRefresh.h"
#include "kit/devices/InstalledApp.h"

namespace brenvoldkit {

/// The server's device endpoints under "/devices". Static operations only; nothing is kept.
///
/// Uuids go into the path as one percent-encoded segment. Each completion runs once: at once on
/// the caller's thread when nothing could be sent (invalidEndpoint carrying the path, e.g.
/// "/devices/<uuid>/actions"), otherwise on the URL session's delegate queue.
class DeviceApi {
 public:
  DeviceApi() = delete;

  static constexpr const char* kEndpoint = "/devices";

  /// GET "/devices/<uuid>": the first result of the envelope.
  static void get(const std::string& deviceUuid, BrenvoldApi::Completion<Device> completion);

  /// POST "/devices/<device uuid>/policy/refreshes" with `settings`; the first result of the
  /// envelope. A device without uuid sends nothing and completes at once with updateWithoutUuid.
  static void refreshDevicePolicy(const Device& device, const DevicePolicyRefresh& settings,
                                  BrenvoldApi::Completion<DevicePolicyRefresh> completion);

  /// GET "/devices/<uuid>/installedApps" without query items: the envelope's results.
  static void getInstalledApps(const std::string& deviceUuid,
                               BrenvoldApi::Completion<std::vector<InstalledApp>> completion);

  /// POST "/devices/<uuid>/actions" with `settings`; the first result of the envelope.
  static void postDeviceAction(const std::string& deviceUuid, const Action& settings,
                               BrenvoldApi::Completion<Action> completion);

  /// "/devices/" + the uuid as one encoded path segment + `suffix`.
  static std::string path(const std::string& deviceUuid, const std::string& suffix = {});
};

}  // namespace brenvoldkit
