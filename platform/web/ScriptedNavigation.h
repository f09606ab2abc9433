// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/web/NavigationAction.h"

namespace platform::web {

/// One navigation the page makes (a link, a redirect, a form post), as a test or the demo plays it:
/// where it goes and what the answer brings.
struct ScriptedNavigation {
  URL url;
  NavigationType navigationType = NavigationType::other;
  /// Set-Cookie field values of the answer; they go to the process-wide cookie store.
  std::vector<std::string> setCookies;
  /// The load fails with this error (nothing of the page is shown).
  ErrorPtr failure;
  /// No answer comes: the load fails with a time-out once the request's timeout has passed.
  bool timesOut = false;
};

}  // namespace platform::web
