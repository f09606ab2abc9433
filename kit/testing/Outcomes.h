// SPDX-License-Identifier: Apache-2.0
#pragma once

// Outcomes of the kit's requests as comparable text, for tables of cases.

#include <string>

#include "kit/core/ApiError.h"
#include "kit/core/Result.h"

namespace brenvoldkit::testing {

std::string kindName(ApiError::Kind kind);

/// A failure in one comparable word: "deserializationError(noResultReceived)", "invalidEndpoint(/x)".
std::string describe(const ApiError& error);

/// "success", or the failure as `describe` writes it.
template <class T>
std::string describe(const Result<T>& result) {
  return result ? "success" : describe(result.error());
}

}  // namespace brenvoldkit::testing
