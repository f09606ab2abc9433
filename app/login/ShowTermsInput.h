// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

#include "kit/accounts/Term.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"

namespace brenvold {

/// What the terms screen is given as the sender of the login screen's "TermsViewController" segue:
/// the term to show and the callback that hears, exactly once, whether the user accepted it
/// (success with the flag) or the screen failed.
struct ShowTermsInput {
  using Finished = std::function<void(platform::Result<bool, platform::ErrorPtr>)>;
  Finished onFinished;
  brenvoldkit::Term term;
};

}  // namespace brenvold
