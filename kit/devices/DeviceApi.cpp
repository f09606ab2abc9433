// SPDX-License-Identifier: Apache-2.0
#include "kit/devices/DeviceApi.h"

#include "platform/foundation/PercentEncoding.h"

namespace brenvoldkit {

// Only the uuid is encoded. A "/" inside it cannot start a new segment: "a/b" with "/actions"
// gives "/devices/a%2Fb/actions". `suffix` is appended as it stands, so it must bring its own
// leading slash and be ready for a URL.
std::string DeviceApi::path(const std::string& deviceUuid, const std::string& suffix) {
  return std::string(kEndpoint) + "/" + platform::percentEncodePathSegment(deviceUuid) + suffix;
}

void DeviceApi::get(const std::string& deviceUuid, BrenvoldApi::Completion<Device> completion) {
  // Formed here rather than by the core's uuid form, so that a failure names the whole path.
  auto endpoint = path(deviceUuid);
  auto components = BrenvoldApi::endpointUrl(endpoint);
  // Components that cannot be formed and components that yield no URL both end as an empty `url`,
  // so one check below covers both failures.
  auto url = components ? components->url() : std::nullopt;
  if (!url) return completion(Result<Device>::failure(ApiError::invalidEndpoint(endpoint)));
  BrenvoldApi::getResultFromUrl<Device>(*url, std::move(completion));
}

void DeviceApi::refreshDevicePolicy(const Device& device, const DevicePolicyRefresh& settings,
                                    BrenvoldApi::Completion<DevicePolicyRefresh> completion) {
  // Must come before the path is built, since dereferencing an optional without a value is
  // undefined behaviour.
  if (!device.uuid) return completion(Result<DevicePolicyRefresh>::failure(ApiError::updateWithoutUuid()));
  BrenvoldApi::postToEndpoint<DevicePolicyRefresh>(settings, path(*device.uuid, "/policy/refreshes"),
                                                   std::move(completion));
}

void DeviceApi::getInstalledApps(const std::string& deviceUuid,
                                 BrenvoldApi::Completion<std::vector<InstalledApp>> completion) {
  BrenvoldApi::getResults<InstalledApp>(path(deviceUuid, "/installedApps"), nullptr, std::nullopt,
                                        std::move(completion));
}

void DeviceApi::postDeviceAction(const std::string& deviceUuid, const Action& settings,
                                 BrenvoldApi::Completion<Action> completion) {
  BrenvoldApi::postToEndpoint<Action>(settings, path(deviceUuid, "/actions"), std::move(completion));
}

}  // namespace brenvoldkit
