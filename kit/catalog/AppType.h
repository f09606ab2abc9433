// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The kind of a catalogue app. Unrecognised texts decode as `unknown` (written as "unknown").
enum class AppType { native, public_, webclip, webapp, unknown };

}  // namespace brenvoldkit

template <>
struct platform::RawEnumTable<brenvoldkit::AppType> {
  using E = brenvoldkit::AppType;
  static constexpr std::array cases{
      std::pair{E::native, std::string_view{"NATIVE"}},   std::pair{E::public_, std::string_view{"PUBLIC"}},
      std::pair{E::webclip, std::string_view{"WEBCLIP"}}, std::pair{E::webapp, std::string_view{"WEBAPP"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  static constexpr E fallback = E::unknown;
};
