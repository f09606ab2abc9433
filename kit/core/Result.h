// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "kit/core/ApiError.h"
#include "platform/foundation/Result.h"

namespace brenvoldkit {

/// A success value or a failure (by default an ApiError), as completions receive them.
template <class T, class E = ApiError>
using Result = platform::Result<T, E>;

}  // namespace brenvoldkit
