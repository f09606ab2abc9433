// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/UpdateDeviceHandler.h"

#include "app/olderclient/URLRequestUserAgent.h"

namespace brenvold {

// Turns a device uuid and a set of JSON properties into one PUT request for the inherited start,
// and refuses before building anything when the uuid is absent or empty or the properties are
// absent.
bool UpdateDeviceHandler::updateDeviceWithUuid(const std::optional<std::string>& uuid,
                                               const std::optional<nlohmann::json>& properties, Completion completion) {
  if (!uuid || uuid->empty() || !properties) return false;
  return start(requestWithUrlString(deviceUrl(*uuid), *properties), std::move(completion));
}

std::optional<platform::URLRequest> UpdateDeviceHandler::requestWithUrlString(const std::string& urlString,
                                                                              const nlohmann::json& properties) const {
  auto request = URLConnectionHandler::requestWithUrlString(urlString);
  // A URL that gave no request skips this, and the empty optional goes back to the caller.
  if (request) URLRequestUserAgent::setJsonBody(*request, properties, "PUT");
  return request;
}

}  // namespace brenvold
