// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/support/OlderJsonValues.h"

namespace brenvold {

/// A step object of the workflow answers, as its model reads it.
struct ReviewWorkflowStepRecord {
  std::optional<OlderText> uuid;
  std::optional<OlderText> createdBy;
  std::optional<OlderNumber> creationDate;
  std::optional<OlderText> modifiedBy;
  std::optional<OlderNumber> modificationDate;
  std::optional<OlderText> name;
  std::optional<OlderText> description;
  std::optional<OlderText> assigneeUuid;
  std::optional<OlderText> assigneeName;
  std::optional<OlderBool> assigneeIsUser;
  std::optional<OlderArrayTree> priceTypes;
  std::optional<OlderArrayTree> appTypes;
  std::optional<OlderArrayTree> platforms;
  std::optional<OlderArrayTree> apps;
  std::optional<OlderArrayTree> appOperations;
  std::optional<OlderBool> requestedAppsOnly;
  std::optional<OlderInt> versionCount;
  std::optional<OlderText> type;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("uuid", r.uuid);
    f("createdBy", r.createdBy);
    f("creationDate", r.creationDate);
    f("modifiedBy", r.modifiedBy);
    f("modificationDate", r.modificationDate);
    f("name", r.name);
    f("description", r.description);
    f("assigneeUuid", r.assigneeUuid);
    f("assigneeName", r.assigneeName);
    f("assigneeIsUser", r.assigneeIsUser);
    f("priceTypes", r.priceTypes);
    f("appTypes", r.appTypes);
    f("platforms", r.platforms);
    f("apps", r.apps);
    f("appOperations", r.appOperations);
    f("requestedAppsOnly", r.requestedAppsOnly);
    f("versionCount", r.versionCount);
    f("type", r.type);
  }
};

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

  static ReviewWorkflowStepModel initWithRecord(ReviewWorkflowStepRecord&& record);
  /// The same of a step held as a tree.
  static ReviewWorkflowStepModel initWithJson(const nlohmann::json& json);
};

/// Catalogue timestamps: milliseconds since 1970 as a JSON number (a Boolean counts as 1 or 0),
/// the remainder of the division by 1000 dropped.
std::optional<std::chrono::system_clock::time_point> catalogDateOfNumber(const nlohmann::json& number);

}  // namespace brenvold
