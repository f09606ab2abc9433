// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/VppLicenseBaseInfo.h"

namespace brenvoldkit {

std::int64_t VppLicenseBaseInfo::availableCount() const {
  if (!licenseCountMap) return 0;
  auto entry = licenseCountMap->find(std::string(platform::rawValue(LicenseStatus::available)));
  return entry != licenseCountMap->end() ? entry->second : 0;
}

platform::DecodeResult<VppLicenseBaseInfo> VppLicenseBaseInfo::fromJson(const platform::Json& json,
                                                                        const std::string& path) {
  VppLicenseBaseInfo info;
  platform::JsonObjectReader in(json, path);
  in.optional("appUuid", info.appUuid)
      .optional("appDefaultName", info.appDefaultName)
      .optional("licenseCountMap", info.licenseCountMap)
      .optional("icon", info.icon)
      .optional("platforms", info.platforms);
  return in.finish(std::move(info));
}

platform::Json VppLicenseBaseInfo::toJson() const {
  platform::JsonObjectWriter out;
  out.set("appUuid", appUuid)
      .set("appDefaultName", appDefaultName)
      .set("licenseCountMap", licenseCountMap)
      .set("icon", icon)
      .set("platforms", platforms);
  return out.take();
}

}  // namespace brenvoldkit
