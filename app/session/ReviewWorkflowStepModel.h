// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brenvold {

/// One step of the server's review workflow, read leniently from its JSON object: missing or
/// mistyped values become none, 0 or false, and dates default to 1970-01-01.
struct ReviewWorkflowStepModel {
  using Date = std::chrono::system_clock::time_point;
  static constexpr std::int32_t kReadyToRelease = 0;
  static constexpr std::int32_t kOtherStep = 1;

  std::optional<std::string> uuid;
  std::optional<std::string> createdBy;
  Date creationDate{};
  std::optional<std::string> modifiedBy;
  Date modifiedDate{};
  std::optional<std::string> name;
  std::optional<std::string> desc;
  std::optional<std::string> assigneeUuid;
  std::optional<std::string> assigneeName;
  bool assigneeIsUser = false;
  std::optional<nlohmann::json> priceTypes;
  std::optional<nlohmann::json> appTypes;
  std::optional<nlohmann::json> platforms;
  std::optional<nlohmann::json> apps;
  std::optional<nlohmann::json> appOperations;
  bool requestedAppsOnly = false;
  std::int32_t versionCount = 0;
  /// 0 exactly for "READY_TO_RELEASE", 1 for anything else.
  std::int32_t type = kOtherStep;

  static ReviewWorkflowStepModel initWithJson(const nlohmann::json& json);
};

/// Catalogue timestamps: milliseconds since 1970 as a JSON number, the remainder of the division
/// by 1000 dropped. None for a missing or non-number value.
std::optional<std::chrono::system_clock::time_point> catalogDate(const nlohmann::json& json, const char* key);
/// The same of a value that is a number (a Boolean counts as 1 or 0).
std::optional<std::chrono::system_clock::time_point> catalogDateOfNumber(const nlohmann::json& number);

}  // namespace brenvold
