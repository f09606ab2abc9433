// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Licence information that the server reports with the current authorization.
struct LicenseInfos {
  std::optional<std::string> licenseModelName;

  static platform::DecodeResult<LicenseInfos> fromJson(const platform::Json& json, const std::string& path) {
    LicenseInfos l;
    platform::JsonObjectReader in(json, path);
    in.optional("licenseModelName", l.licenseModelName);
    return in.finish(std::move(l));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("licenseModelName", licenseModelName).take(); }

  friend bool operator==(const LicenseInfos&, const LicenseInfos&) = default;
};

}  // namespace brenvoldkit
