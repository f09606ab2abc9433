// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The policy assigned to a device, or the one it executed. Every field is optional.
struct DevicePolicy {
  /// Unrecognised values decode as `unknown` ("unknown", lower case).
  enum class PolicyState { active, deletionPending, deleted, unknown };

  std::optional<std::string> name;
  std::optional<std::string> policyUuid;
  std::optional<std::string> policyVersionUuid;
  std::optional<PolicyState> policyState;
  std::optional<std::int64_t> version;

  friend bool operator==(const DevicePolicy&, const DevicePolicy&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
    f("policyUuid", r.policyUuid);
    f("policyVersionUuid", r.policyVersionUuid);
    f("policyState", r.policyState);
    f("version", r.version);
  }
};

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::DevicePolicy::PolicyState> {
  using E = brenvoldkit::DevicePolicy::PolicyState;
  static constexpr std::array cases{
      std::pair{E::active, std::string_view{"ACTIVE"}},
      std::pair{E::deletionPending, std::string_view{"DELETION_PENDING"}},
      std::pair{E::deleted, std::string_view{"DELETED"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
