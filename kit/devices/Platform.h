// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Device and app platforms. Unrecognised texts decode as `unknown`, which writes itself back as
/// "UNKNOWN" (upper case, unlike the catalogue's enumerations).
enum class Platform { unknown, android, iOS, macOS, windowsPhone, edgeRouter, bleNode, asset, beacon };

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::Platform> {
  using P = brenvoldkit::Platform;
  static constexpr std::array cases{
      std::pair{P::unknown, std::string_view{"UNKNOWN"}},
      std::pair{P::android, std::string_view{"ANDROID"}},
      std::pair{P::iOS, std::string_view{"IOS"}},
      std::pair{P::macOS, std::string_view{"MACOS"}},
      std::pair{P::windowsPhone, std::string_view{"WINDOWS_PHONE"}},
      std::pair{P::edgeRouter, std::string_view{"EDGEROUTER"}},
      std::pair{P::bleNode, std::string_view{"BLENODE"}},
      std::pair{P::asset, std::string_view{"ASSET"}},
      std::pair{P::beacon, std::string_view{"BEACON"}},
  };
  static constexpr P fallback = P::unknown;
};
