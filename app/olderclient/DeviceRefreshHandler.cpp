// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/DeviceRefreshHandler.h"

namespace brenvold {

bool DeviceRefreshHandler::deviceRefreshWithUuid(const std::optional<std::string>& uuid, Completion completion) {
  if (!uuid || uuid->empty()) return false;
  return start(requestWithUrlString(deviceUrl(*uuid) + "/refresh"), std::move(completion));
}

std::optional<platform::URLRequest> DeviceRefreshHandler::requestWithUrlString(const std::string& urlString) const {
  auto request = URLConnectionHandler::requestWithUrlString(urlString);
  if (!request) return request;
  request->setHttpMethod("PUT");
  // An empty body still says "Content-Length: 0", which servers expect of a PUT.
  request->setHttpBody(platform::Data{});
  return request;
}

}  // namespace brenvold
