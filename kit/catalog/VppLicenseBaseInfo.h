// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/devices/Platform.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Volume-purchase licence counts of one catalogue app. Every key optional.
struct VppLicenseBaseInfo {
  enum class LicenseStatus { associated, available, unknown };

  std::optional<std::string> appUuid;
  std::optional<std::string> appDefaultName;
  /// Licences per status; the keys are raw values of `LicenseStatus`.
  std::optional<std::map<std::string, std::int64_t>> licenseCountMap;
  std::optional<std::string> icon;
  std::optional<std::vector<Platform>> platforms;

  /// The "AVAILABLE" count; 0 without map or entry.
  std::int64_t availableCount() const;

  friend bool operator==(const VppLicenseBaseInfo&, const VppLicenseBaseInfo&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("appUuid", r.appUuid);
    f("appDefaultName", r.appDefaultName);
    f("licenseCountMap", r.licenseCountMap);
    f("icon", r.icon);
    f("platforms", r.platforms);
  }
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::VppLicenseBaseInfo::LicenseStatus> {
  using E = brenvoldkit::VppLicenseBaseInfo::LicenseStatus;
  static constexpr std::array cases{
      std::pair{E::associated, std::string_view{"ASSOCIATED"}},
      std::pair{E::available, std::string_view{"AVAILABLE"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
