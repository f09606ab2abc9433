// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "app/olderclient/DeviceRequestHandler.h"

namespace brenvold {

/// Asks the server to refresh what it knows of this device.
class DeviceRefreshHandler : public DeviceRequestHandler {
 public:
  using DeviceRequestHandler::DeviceRequestHandler;

  /// PUT ".../devices/<uuid>/refresh"; NO without a uuid or while a request runs (the completion
  /// is then neither held nor called).
  bool deviceRefreshWithUuid(const std::optional<std::string>& uuid, Completion completion);
  /// The handlers' request, as a PUT.
  std::optional<platform::URLRequest> requestWithUrlString(const std::string& urlString) const;
};

}  // namespace brenvold
