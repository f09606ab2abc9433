// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Body and answer of a policy refresh of a device. Both fields are optional.
struct DevicePolicyRefresh {
  /// Unrecognised values decode as `unknown` ("unknown", lower case).
  enum class refreshTypes { fullPolicyChange, configurationsOnly, unknown };

  std::optional<refreshTypes> refreshType;
  std::optional<bool> success;

  friend bool operator==(const DevicePolicyRefresh&, const DevicePolicyRefresh&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("refreshType", r.refreshType);
    f("success", r.success);
  }
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::DevicePolicyRefresh::refreshTypes> {
  using E = brenvoldkit::DevicePolicyRefresh::refreshTypes;
  static constexpr std::array cases{
      std::pair{E::fullPolicyChange, std::string_view{"FULL_POLICY_CHANGE"}},
      std::pair{E::configurationsOnly, std::string_view{"CONFIGURATIONS_ONLY"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
