// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

#include "platform/foundation/URLRequest.h"

namespace platform::web {

/// What started a navigation.
enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };

/// The navigation delegate's answer to a navigation action.
enum class NavigationActionPolicy { cancel, allow };

/// A navigation the web view is about to make: what caused it and the request it will send.
struct NavigationAction {
  NavigationType navigationType = NavigationType::other;
  URLRequest request;
};

/// Takes the delegate's answer; only the first call counts. It may be called later, from any thread.
using NavigationDecisionHandler = std::function<void(NavigationActionPolicy)>;

}  // namespace platform::web
