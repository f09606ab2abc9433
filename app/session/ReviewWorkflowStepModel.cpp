// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowStepModel.h"

#include <limits>

#include "app/support/JsonHelper.h"

namespace brenvold {

std::optional<std::chrono::system_clock::time_point> catalogDate(const nlohmann::json& json, const char* key) {
  const auto number = JsonHelper::getNumberFromJson(json, key);
  if (!number) return std::nullopt;
  return catalogDateOfNumber(*number);
}

std::optional<std::chrono::system_clock::time_point> catalogDateOfNumber(const nlohmann::json& number) {
  std::int64_t millis = 0;
  if (number.is_boolean()) {
    // Read as 1 or 0 like every other number reading (the tree's integer reading would throw).
    millis = number.get<bool>() ? 1 : 0;
  } else if (number.is_number_float()) {
    const double value = number.get<double>();
    // Clamped: a value past the 64-bit range must not wrap.
    if (!(value == value)) return std::nullopt;
    if (value >= 9.2e18)
      millis = std::numeric_limits<std::int64_t>::max();
    else if (value <= -9.2e18)
      millis = std::numeric_limits<std::int64_t>::min();
    else
      millis = static_cast<std::int64_t>(value);
  } else if (number.is_number_unsigned()) {
    const auto value = number.get<std::uint64_t>();
    millis = value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(value);
  } else {
    millis = number.get<std::int64_t>();
  }
  // A time point counts nanoseconds: clamp the seconds to what it can hold.
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
  std::int64_t seconds = millis / 1000;
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  if (seconds < -kMaxSeconds) seconds = -kMaxSeconds;
  return std::chrono::system_clock::time_point{std::chrono::seconds{seconds}};
}

ReviewWorkflowStepModel ReviewWorkflowStepModel::initWithJson(const nlohmann::json& json) {
  ReviewWorkflowStepModel step;
  step.uuid = JsonHelper::getStringFromJson(json, "uuid");
  step.createdBy = JsonHelper::getStringFromJson(json, "createdBy");
  step.creationDate = catalogDate(json, "creationDate").value_or(Date{});
  step.modifiedBy = JsonHelper::getStringFromJson(json, "modifiedBy");
  step.modifiedDate = catalogDate(json, "modificationDate").value_or(Date{});
  step.name = JsonHelper::getStringFromJson(json, "name");
  step.desc = JsonHelper::getStringFromJson(json, "description");
  step.assigneeUuid = JsonHelper::getStringFromJson(json, "assigneeUuid");
  step.assigneeName = JsonHelper::getStringFromJson(json, "assigneeName");
  step.assigneeIsUser = JsonHelper::getBoolFromJson(json, "assigneeIsUser", false);
  step.priceTypes = JsonHelper::getArrayFromJson(json, "priceTypes");
  step.appTypes = JsonHelper::getArrayFromJson(json, "appTypes");
  step.platforms = JsonHelper::getArrayFromJson(json, "platforms");
  step.apps = JsonHelper::getArrayFromJson(json, "apps");
  step.appOperations = JsonHelper::getArrayFromJson(json, "appOperations");
  step.requestedAppsOnly = JsonHelper::getBoolFromJson(json, "requestedAppsOnly", false);
  step.versionCount = JsonHelper::getIntFromJson(json, "versionCount");
  step.type = JsonHelper::getStringFromJson(json, "type") == "READY_TO_RELEASE" ? kReadyToRelease : kOtherStep;
  return step;
}

}  // namespace brenvold
