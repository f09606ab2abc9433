// SPDX-License-Identifier: Apache-2.0
#include "app/session/ReviewWorkflowStepModel.h"

#include <limits>

namespace brenvold {

// Builds workflow steps from decoded records and converts catalogue timestamps to time points.
// initWithJson writes its tree out as text and decodes that into a record, so both ways of making
// a step meet in initWithRecord. Dates run through stepDate to catalogDateOfNumber, which first
// brings each kind of number to signed 64-bit milliseconds and then to whole seconds. Its input
// must be a number or a Boolean, as the JSON library throws for other types.
std::optional<std::chrono::system_clock::time_point> catalogDateOfNumber(const nlohmann::json& number) {
  std::int64_t millis = 0;
  if (number.is_boolean()) {
    // Read as 1 or 0 like every other number reading (the tree's integer reading would throw).
    millis = number.get<bool>() ? 1 : 0;
  } else if (number.is_number_float()) {
    const double value = number.get<double>();
    // Clamped: a value past the 64-bit range must not wrap.
    if (!(value == value)) return std::nullopt;
    // The bound lies just below 2^63, about 9.223e18, so the cast in the last branch stays in
    // range. That cast drops the fraction: 1500.9 becomes 1500.
    if (value >= 9.2e18)
      millis = std::numeric_limits<std::int64_t>::max();
    else if (value <= -9.2e18)
      millis = std::numeric_limits<std::int64_t>::min();
    else
      millis = static_cast<std::int64_t>(value);
  } else if (number.is_number_unsigned()) {
    // The JSON parser stores non-negative integers as unsigned, so ordinary timestamps take this
    // branch and negative integers the last one.
    const auto value = number.get<std::uint64_t>();
    millis = value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(value);
  } else {
    millis = number.get<std::int64_t>();
  }
  // A time point counts nanoseconds: clamp the seconds to what it can hold.
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
  // Division rounds toward zero on both sides of 1970: 1500 gives 1 and -1500 gives -1, not -2.
  std::int64_t seconds = millis / 1000;
  // The limit is 9223372036 seconds. The largest millisecond value would give 9223372036854775 and
  // ends at that limit.
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  if (seconds < -kMaxSeconds) seconds = -kMaxSeconds;
  return std::chrono::system_clock::time_point{std::chrono::seconds{seconds}};
}

namespace {

// A missing field and a number without a date, such as NaN, both end at the default date.
ReviewWorkflowStepModel::Date stepDate(const std::optional<OlderNumber>& field) {
  const auto number = olderValue(field);
  return (number ? catalogDateOfNumber(*number) : std::nullopt).value_or(ReviewWorkflowStepModel::Date{});
}

// A missing list stays none, which keeps it distinct from an empty array.
std::optional<nlohmann::json> stepList(std::optional<OlderArrayTree>&& field) {
  if (!field) return std::nullopt;
  return std::move(field->value);
}

}  // namespace

// Texts and lists are moved out of the record, so the caller must not rely on its contents
// afterwards.
ReviewWorkflowStepModel ReviewWorkflowStepModel::initWithRecord(ReviewWorkflowStepRecord&& record) {
  ReviewWorkflowStepModel step;
  step.uuid = olderValue(std::move(record.uuid));
  step.createdBy = olderValue(std::move(record.createdBy));
  step.creationDate = stepDate(record.creationDate);
  step.modifiedBy = olderValue(std::move(record.modifiedBy));
  step.modifiedDate = stepDate(record.modificationDate);
  step.name = olderValue(std::move(record.name));
  step.desc = olderValue(std::move(record.description));
  step.assigneeUuid = olderValue(std::move(record.assigneeUuid));
  step.assigneeName = olderValue(std::move(record.assigneeName));
  step.assigneeIsUser = olderValue(record.assigneeIsUser).value_or(false);
  step.priceTypes = stepList(std::move(record.priceTypes));
  step.appTypes = stepList(std::move(record.appTypes));
  step.platforms = stepList(std::move(record.platforms));
  step.apps = stepList(std::move(record.apps));
  step.appOperations = stepList(std::move(record.appOperations));
  step.requestedAppsOnly = olderValue(record.requestedAppsOnly).value_or(false);
  step.versionCount = olderValue(record.versionCount);
  // The match is exact, and an absent type compares unequal, so it becomes kOtherStep.
  step.type = olderValue(record.type) == "READY_TO_RELEASE" ? kReadyToRelease : kOtherStep;
  return step;
}

ReviewWorkflowStepModel ReviewWorkflowStepModel::initWithJson(const nlohmann::json& json) {
  // A tree that cannot be decoded yields an empty record and so a step with default values, not an
  // error.
  return initWithRecord(
      decodeOlderAnswer<ReviewWorkflowStepRecord>(platform::dumpJson(json)).value_or(ReviewWorkflowStepRecord{}));
}

}  // namespace brenvold
