// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/devices/PushDevice.h"

namespace brenvoldkit {

/// Creates, reads and updates the push registration under "/brenvold/api/v1/push/devices" of the
/// primary server URL (the fallback URL is never used). Static operations only.
///
/// Every completion runs once with the record of the answer (the first result of the older
/// envelope) or with nullptr for any failure: no primary server URL, a URL that does not parse,
/// `update` of a record without uuid, a body that cannot be written (these at once on the
/// caller's thread, nothing sent), a transport failure, an answer with status 400 or more, or
/// a body that is no such envelope (these on the URL session's delegate queue). Nothing is logged.
class PushDeviceApi {
 public:
  PushDeviceApi() = delete;

  using Completion = std::function<void(std::shared_ptr<PushDevice>)>;

  static constexpr const char* kPath = "/brenvold/api/v1/push/devices";

  /// POST of the record's JSON object (every key, absent values as null).
  static void create(const PushDevice& pushDevice, Completion completion);
  /// PUT to ".../<uuid>" with the same body.
  static void update(const PushDevice& pushDevice, Completion completion);
  /// GET of ".../<uuid>" with the session's own timeout.
  static void get(const std::string& uuid, Completion completion);
};

}  // namespace brenvoldkit
