// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/olderclient/URLConnectionHandler.h"

namespace brenvold {

/// The enrolment lookup: asks the server which device record this device is and its device key.
class LoadUnboundedDeviceHandler : public URLConnectionHandler {
 public:
  /// Device uuid and device password (the device key), each none when missing.
  using Completion =
      std::function<void(std::optional<std::string> deviceUuid, std::optional<std::string> devicePassword)>;

  explicit LoadUnboundedDeviceHandler(const std::shared_ptr<OlderClientSession>& session)
      : URLConnectionHandler(session) {
    fixConnectionTimeout();
  }

  /// NO while a lookup runs (the completion is then neither held nor called) or without a usable
  /// server URL; otherwise the completion is called once, with (none, none) on any failure.
  bool loadUnboundedDevice(Completion completion);
  const std::optional<std::string>& deviceUuid() const { return deviceUuid_; }
  const std::optional<std::string>& devicePassword() const { return devicePassword_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  /// The organisation's devices waiting to be bound, of which the first is taken.
  brenvoldkit::AnswerBounds answerBounds() const override { return brenvoldkit::kListAnswer; }

 private:
  void complete();

  std::optional<std::string> deviceUuid_;
  std::optional<std::string> devicePassword_;
  Completion completionHandler_;
};

}  // namespace brenvold
