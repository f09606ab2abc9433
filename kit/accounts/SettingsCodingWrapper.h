// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "kit/accounts/Settings.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Reads one settings record of any kind by its "type" key: a known kind is read as its record,
/// an unknown one leaves `wrapped` empty. A missing "type" fails. Writing writes only the held
/// record's own keys (no "type"); an empty wrapper writes nothing.
struct SettingsCodingWrapper {
  std::shared_ptr<Settings> wrapped;

  static platform::DecodeResult<SettingsCodingWrapper> fromJson(const platform::Json& json, const std::string& path);
  /// The held record's JSON, or no value when the wrapper is empty.
  std::optional<platform::Json> toJson() const;
};

}  // namespace brenvoldkit
