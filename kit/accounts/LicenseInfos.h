// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Licence information that the server reports with the current authorization.
struct LicenseInfos {
  std::optional<std::string> licenseModelName;

  friend bool operator==(const LicenseInfos&, const LicenseInfos&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("licenseModelName", r.licenseModelName);
  }
};

}  // namespace brenvoldkit
