// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace brenvoldkit {

/// An exception code that the server reports in an envelope's "errors" map.
class BrenvoldException final : public platform::Error {
 public:
  enum class ErrorCode : std::int64_t {
    lessonOutsideTimetable = 3222,
  };

  /// The code for a known value, else no value.
  static std::optional<ErrorCode> errorCodeFromRawValue(std::int64_t rawValue);

  std::string domain() const override { return "brenvoldkit.BrenvoldException"; }
  long code() const override { return 0; }
  std::string localizedDescription() const override { return "The server reported an exception."; }
};

}  // namespace brenvoldkit
