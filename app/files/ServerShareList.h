// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/Share.h"
#include "kit/devices/BrenvoldFilesConfiguration.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvold {

/// The shares of one configuration of the server's answer, read as the server's share records are
/// and each made a `Share` as soon as it is read (one without path or protocol makes none): a long
/// list keeps no record of the answer beside the share made of it.
struct ServerShareList {
  std::vector<std::shared_ptr<Share>> shares;

  /// Read from a list, as the records are.
  static constexpr std::string_view kExpectedValue =
      platform::json_detail::expectedOf<std::vector<brenvoldkit::BrenvoldShare>>();

  static platform::DecodeResult<ServerShareList> fromJson(const platform::Json& json, const std::string& path);
  static bool fromJsonView(const platform::JsonView& view, ServerShareList& out);
};

/// A files configuration whose shares are made as they are read.
using ServerFilesConfiguration = brenvoldkit::BasicFilesConfiguration<ServerShareList>;

}  // namespace brenvold
