// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/olderclient/URLConnectionHandler.h"

namespace brenvold {

/// A handler for one request about this device (made anew for each request; the running
/// connection keeps it alive). An answer of 404 means the server no longer knows the device: the
/// application is reset and returns to the login screen.
class DeviceRequestHandler : public URLConnectionHandler {
 public:
  using Completion = std::function<void(bool success)>;

  using URLConnectionHandler::URLConnectionHandler;

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  /// Starts `request` for the device; NO (completion neither held nor called) while one runs.
  bool start(std::optional<platform::URLRequest> request, Completion completion);
  /// The API's "/devices/" + the uuid as one path segment, on the session's server.
  std::string deviceUrl(const std::string& uuid) const;

 private:
  void complete(bool success);
  Completion completionHandler_;
};

}  // namespace brenvold
