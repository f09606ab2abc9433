// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brenvold {

/// Image names of the pictures the app inventory shows for its empty lists.
struct EmptyStateIcons {
  std::optional<std::string> all;
  std::optional<std::string> releaseState;
  std::optional<std::string> review;
  std::optional<std::string> development;
  std::optional<std::string> updates;
  std::optional<std::string> requestPublicApps;

  /// Each key, when present and not null, must be a string; anything else fails (nullptr, `error`).
  static std::shared_ptr<EmptyStateIcons> decode(const nlohmann::json& json, std::string* error = nullptr);
  nlohmann::ordered_json encode() const;
};

/// Image names that replace the built-in icons of the side menu and the app inventory.
struct CustomIcons {
  std::optional<std::string> menuEducation;
  std::optional<std::string> menuApps;
  std::optional<std::string> menuUpdates;
  std::optional<std::string> menuRequest;
  std::optional<std::string> menuCompliance;
  std::optional<std::string> menuLogout;
  std::optional<std::string> menuSharedDevice;
  std::optional<std::string> menuFiles;
  std::optional<std::string> menuFaq;
  std::optional<std::string> menuContact;
  std::optional<std::string> menuImprint;
  std::optional<std::string> navCategories;
  std::optional<std::string> navSearch;
  /// The key keeps its historical spelling; it is required when decoding.
  std::shared_ptr<EmptyStateIcons> appIventoryEmpty = std::make_shared<EmptyStateIcons>();

  static std::shared_ptr<CustomIcons> decode(const nlohmann::json& json, std::string* error = nullptr);
  nlohmann::ordered_json encode() const;
};

}  // namespace brenvold
