// SPDX-License-Identifier: Apache-2.0
#include "platform/security/LocalAuthenticationContext.h"

namespace platform {

bool LocalAuthenticationContext::canEvaluatePolicy(Policy, std::string* error) {
  if (error) *error = kNotAvailable;
  return false;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps it
void LocalAuthenticationContext::evaluatePolicy(Policy, const std::string&, Reply reply) {
  if (reply) reply(false, std::string(kNotAvailable));
}

}  // namespace platform
