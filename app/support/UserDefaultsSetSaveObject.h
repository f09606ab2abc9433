// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/UserDefaults.h"

namespace brenvold {

/// Stores a text of at least one character under `key`; an empty or absent text removes the key.
/// With `synchronize` the store is written out afterwards.
inline void setString(platform::UserDefaults& defaults, const std::optional<std::string>& value, std::string_view key,
                      bool synchronize) {
  if (value && !value->empty()) {
    defaults.setObject(platform::PropertyList(*value), key);
  } else {
    defaults.removeObjectForKey(key);
  }
  if (synchronize) defaults.synchronize();
}

}  // namespace brenvold
