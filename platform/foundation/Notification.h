// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

/// One posted notification: its name, the sender (compared by identity only, never dereferenced)
/// and an optional payload (null when the poster gave none).
struct Notification {
  std::string name;
  const void* object = nullptr;
  nlohmann::json userInfo;
  /// Entries of the payload that are objects JSON cannot hold (a picture), by key.
  std::map<std::string, std::any> userObjects;
};

}  // namespace platform
