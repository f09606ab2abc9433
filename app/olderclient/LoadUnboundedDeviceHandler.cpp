// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/LoadUnboundedDeviceHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/support/JsonHelper.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

bool LoadUnboundedDeviceHandler::loadUnboundedDevice(Completion completion) {
  if (isBusy()) return false;
  deviceUuid_.reset();
  devicePassword_.reset();
  auto device = platform::DeviceInfo::current();
  auto request = requestWithUrlString(
      apiUrl("/devices/unbounded?platform=IOS&modelName=" + platform::percentEncodeQueryValue(device.model) +
             "&osVersion=" + platform::percentEncodeQueryValue(device.systemVersion)));
  if (!request) return false;
  completionHandler_ = std::move(completion);
  if (connectionWithRequest(*request)) return true;
  completionHandler_ = nullptr;
  return false;
}

void LoadUnboundedDeviceHandler::connectionDidFinishLoading(URLConnection& connection) {
  dropConnection();
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
  } else if (const auto& json = connection.responseJson()) {
    auto results = JsonHelper::getArrayFromJson(*json, "results");
    if (results && !results->empty()) {
      const auto& first = (*results)[0];
      auto text = [](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
        if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
        return object[key].get<std::string>();
      };
      devicePassword_ = text(first, "devicePassword");
      if (first.is_object() && first.contains("device")) deviceUuid_ = text(first["device"], "uuid");
    }
  }
  complete();
}

void LoadUnboundedDeviceHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  dropConnection();
  complete();
}

void LoadUnboundedDeviceHandler::complete() {
  if (auto completion = std::exchange(completionHandler_, nullptr)) completion(deviceUuid_, devicePassword_);
}

}  // namespace brenvold
