// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/SecurityRequest.h"

#include <string>

namespace brenvoldkit::security_request {

// Joins the server URL and the path as plain text before parsing. No slash is inserted between
// them, so the path has to bring its own leading one.
std::optional<platform::URLComponents> serverComponents(const RequestDependencies& dependencies,
                                                        std::string_view path) {
  if (!dependencies.serverUrl) return std::nullopt;
  return platform::URLComponents::fromString(*dependencies.serverUrl + std::string(path));
}

}  // namespace brenvoldkit::security_request
