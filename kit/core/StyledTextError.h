// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace brenvoldkit {

/// Why HTML could not become styled text, or why links could not be looked for.
class StyledTextError final : public platform::Error {
 public:
  enum class Kind { htmlParseFailed = 1, unsupportedCheckingTypes = 2 };

  StyledTextError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind() const { return kind_; }
  std::string domain() const override { return "brenvoldkit.StyledTextError"; }
  long code() const override { return static_cast<long>(kind_); }
  std::string localizedDescription() const override { return detail_; }

 private:
  Kind kind_;
  std::string detail_;
};

}  // namespace brenvoldkit
