// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/DeviceRequestHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

// Runs a single request about a device and boils its outcome down to one flag: `start` takes the
// completion once a connection exists, and both connection callbacks cancel the connection first
// and then report through `complete`.
std::string DeviceRequestHandler::deviceUrl(const std::string& uuid) const {
  return apiUrl("/devices/" + platform::percentEncodePathSegment(uuid));
}

bool DeviceRequestHandler::start(std::optional<platform::URLRequest> request, Completion completion) {
  if (isBusy() || !request) return false;
  if (!connectionWithRequest(*request)) return false;
  // Stored after the connection was made, so a refused start leaves the running request's
  // completion in place.
  completionHandler_ = std::move(completion);
  return true;
}

void DeviceRequestHandler::connectionDidFinishLoading(URLConnection& connection) {
  bool success = answerSucceeded(connection);
  if (!success) {
    OlderRequestLog::failure(connection);
    if (const auto current = session(); current && connection.statusCode() == 404) {
      platform::Log::info("http", "Unlock device");
      current->resetDeviceAndReturnToLogin();
    }
  }
  cancelURLConnection();
  complete(success);
}

void DeviceRequestHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  OlderRequestLog::connectionFailure(error);
  cancelURLConnection();
  complete(false);
}

void DeviceRequestHandler::complete(bool success) {
  // Emptied before the call: the completion runs at most once, and one it sets by starting a new
  // request is not wiped afterwards.
  if (auto completion = std::exchange(completionHandler_, nullptr)) completion(success);
}

}  // namespace brenvold
