// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/LoadUnboundedDeviceHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/support/OlderJsonValues.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {

namespace {

// Looks up the device record that fits this device's model and system version, and hands its uuid
// and password to a completion. loadUnboundedDevice clears the previous results, builds the query
// and stores the completion before it starts the connection. The connection then ends in
// connectionDidFinishLoading or didFailWithError, and both finish through complete(). The record
// structs name the JSON keys they take in fields, and decodeOlderAnswer fills them from the
// answer's text.
struct UnboundedDevice {
  std::optional<OlderString> uuid;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
  }
};

struct UnboundedDeviceResult {
  std::optional<OlderString> devicePassword;
  std::optional<OlderObject<UnboundedDevice>> device;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("devicePassword", r.devicePassword);
    f("device", r.device);
  }
};

/// The enrolment lookup's answer: of its "results" the first element only.
struct UnboundedDeviceAnswer {
  std::optional<OlderFirst<OlderObject<UnboundedDeviceResult>>> results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("results", r.results);
  }
};

}  // namespace

bool LoadUnboundedDeviceHandler::loadUnboundedDevice(Completion completion) {
  // Tested before anything is cleared, so a refused call leaves the running lookup's completion
  // and results untouched.
  if (isBusy()) return false;
  deviceUuid_.reset();
  devicePassword_.reset();
  auto device = platform::DeviceInfo::current();
  auto request = requestWithUrlString(
      apiUrl("/devices/unbounded?platform=IOS&modelName=" + platform::percentEncodeQueryValue(device.model) +
             "&osVersion=" + platform::percentEncodeQueryValue(device.systemVersion)));
  if (!request) return false;
  // Stored before the connection starts, so that the callbacks find it in place. If no connection
  // comes about it is cleared again, and the caller learns of it from the false result alone.
  completionHandler_ = std::move(completion);
  if (connectionWithRequest(*request)) return true;
  completionHandler_ = nullptr;
  return false;
}

void LoadUnboundedDeviceHandler::connectionDidFinishLoading(URLConnection& connection) {
  dropConnection();
  if (!answerSucceeded(connection)) {
    OlderRequestLog::failure(connection);
  } else if (const auto& text = connection.responseString()) {
    auto answer = decodeOlderAnswer<UnboundedDeviceAnswer>(*text);
    // With a failing status, no text or text that does not decode, both results stay none as
    // loadUnboundedDevice left them, and the completion gets (none, none).
    if (answer) {
      auto first = olderRecord(olderValue(std::move(answer->results)));
      devicePassword_ = olderValue(std::move(first.devicePassword));
      deviceUuid_ = olderValue(olderRecord(std::move(first.device)).uuid);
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
  // The member is emptied before the call, so a completion runs at most once, and one stored
  // during the call is not wiped afterwards.
  if (auto completion = std::exchange(completionHandler_, nullptr)) completion(deviceUuid_, devicePassword_);
}

}  // namespace brenvold
