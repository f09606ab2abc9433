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

  friend bool operator==(const Category&, const Category&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("organizationUuid", r.organizationUuid);
    f("defaultName", r.defaultName);
    f("names", r.names);
    f("descriptions", r.descriptions);
    f("apps", r.apps);
    f("color", r.color);
  }
};

}  // namespace brenvoldkit
