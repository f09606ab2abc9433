// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// What a user does with a term of use.
enum class TermAction { accept, revoke, unknown };

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::TermAction> {
  using E = brenvoldkit::TermAction;
  static constexpr std::array cases{
      std::pair{E::accept, std::string_view{"ACCEPT"}},
      std::pair{E::revoke, std::string_view{"REVOKE"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
