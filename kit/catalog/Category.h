// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/catalog/BrenvoldApp.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// The server's record of an app category. "names", "descriptions" and "apps" are required keys
/// (missing or null fails the category) and always written; the three texts are optional.
struct Category {
  std::optional<std::string> organizationUuid;
  std::optional<std::string> defaultName;
  std::map<std::string, std::string> names;
  std::map<std::string, std::string> descriptions;
  std::vector<BrenvoldApp> apps;
  std::optional<std::string> color;

  static platform::DecodeResult<Category> fromJson(const platform::Json& json, const std::string& path);
  platform::Json toJson() const;

  friend bool operator==(const Category&, const Category&) = default;
};

}  // namespace brenvoldkit
