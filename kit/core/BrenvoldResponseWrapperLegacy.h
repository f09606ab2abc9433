// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The older envelope, read from an already parsed JSON object by hand.
struct BrenvoldResponseWrapperLegacy {
  std::int64_t total = 0;
  std::string status;
  std::optional<platform::Json> exception;  ///< as found (null included); absent key: no value
  std::string message;
  std::vector<platform::Json> results;  ///< each a JSON object
  std::optional<platform::Json> errors;

  /// No value when "total" (a whole number), "status", "message" (texts) or "results" (a list of
  /// objects) is missing or of another type.
  static std::optional<BrenvoldResponseWrapperLegacy> init(const platform::Json& json);
};

}  // namespace brenvoldkit
