// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::ui {

/// A home-screen quick action.
struct ShortcutItem {
  std::string type;
  std::string localizedTitle;
  std::optional<std::string> localizedSubtitle;
  /// The name of the template image shown as its icon.
  std::optional<std::string> iconTemplateImageName;
  nlohmann::json userInfo;
  friend bool operator==(const ShortcutItem&, const ShortcutItem&) = default;
};

}  // namespace platform::ui
