// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace brenvold {

/// What is reported when an operation ended with neither a result nor an error of its own.
class UnknownError final : public platform::Error {
 public:
  std::string domain() const override { return "brenvold.UnknownError"; }
  long code() const override { return 0; }
  std::string localizedDescription() const override { return "Unknown error"; }
};

}  // namespace brenvold
