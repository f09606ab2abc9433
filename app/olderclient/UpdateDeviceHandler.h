// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/olderclient/DeviceRequestHandler.h"

namespace brenvold {

/// Sends this device's properties (push state, bound app, push token) to the server.
class UpdateDeviceHandler : public DeviceRequestHandler {
 public:
  using DeviceRequestHandler::DeviceRequestHandler;

  /// PUT of the properties as JSON; NO without a uuid or properties, or while a request runs
  /// (the completion is then neither held nor called).
  bool updateDeviceWithUuid(const std::optional<std::string>& uuid, const std::optional<nlohmann::json>& properties,
                            Completion completion);
  std::optional<platform::URLRequest> requestWithUrlString(const std::string& urlString,
                                                           const nlohmann::json& properties) const;
};

}  // namespace brenvold
