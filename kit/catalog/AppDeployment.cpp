// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/AppDeployment.h"

#include <set>

namespace brenvoldkit {

std::string AppDeployment::deploymentProviderTypesString() const {
  std::set<std::string> types;
  for (const auto& provider : deploymentProviders) {
    if (provider.type) types.insert(*provider.type);
  }
  std::string joined;
  for (const auto& type : types) {
    if (!joined.empty()) joined += ", ";
    joined += type;
  }
  return joined;
}

platform::DecodeResult<AppDeployment> AppDeployment::fromJson(const platform::Json& json, const std::string& path) {
  AppDeployment d;
  platform::JsonObjectReader in(json, path);
  in.optional("versionUuid", d.versionUuid)
      .optional("deviceUuid", d.deviceUuid)
      .optional("deviceOsVersion", d.deviceOsVersion)
      .optional("deviceModel", d.deviceModel)
      .optional("deviceDetailedModel", d.deviceDetailedModel)
      .optional("deviceName", d.deviceName)
      .optional("platform", d.platform)
      .optional("batteryState", d.batteryState)
      .optional("batteryLevel", d.batteryLevel)
      .optional("successful", d.successful)
      .optional("allowDirectDownload", d.allowDirectDownload)
      .required("deploymentProviders", d.deploymentProviders);
  return in.finish(std::move(d));
}

platform::Json AppDeployment::toJson() const {
  platform::JsonObjectWriter out;
  out.set("versionUuid", versionUuid)
      .set("deviceUuid", deviceUuid)
      .set("deviceOsVersion", deviceOsVersion)
      .set("deviceModel", deviceModel)
      .set("deviceDetailedModel", deviceDetailedModel)
      .set("deviceName", deviceName)
      .set("platform", platform)
      .set("batteryState", batteryState)
      .set("batteryLevel", batteryLevel)
      .set("successful", successful)
      .set("allowDirectDownload", allowDirectDownload)
      .set("deploymentProviders", deploymentProviders);
  return out.take();
}

}  // namespace brenvoldkit
