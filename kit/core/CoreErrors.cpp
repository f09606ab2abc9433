// SPDX-License-Identifier: Apache-2.0
#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldException.h"
#include "kit/core/JsonCodingError.h"

namespace brenvoldkit {

// Maps numeric codes to the known exception cases and gives the core error types their user-facing
// texts. The raw code goes through an explicit comparison, so a number without a matching case
// yields no value and not an enum value outside the list. apiErrorKind lets callers holding a
// general ErrorPtr learn which ApiError it is.
std::optional<BrenvoldException::ErrorCode> BrenvoldException::errorCodeFromRawValue(std::int64_t rawValue) {
  if (rawValue == static_cast<std::int64_t>(ErrorCode::lessonOutsideTimetable))
    return ErrorCode::lessonOutsideTimetable;
  return std::nullopt;
}

std::string ApiError::localizedDescription() const {
  switch (kind_) {
    case Kind::serializationError:
      return "The request could not be encoded.";
    case Kind::deserializationError:
      return "The answer could not be decoded.";
    case Kind::invalidEndpoint:
      return "Invalid endpoint: " + path_;
    case Kind::connectionError:
      // The underlying error's own text wins; the fixed sentence only covers a null error_.
      return error_ ? error_->localizedDescription() : "The connection failed.";
    case Kind::updateWithoutUuid:
      return "The record has no uuid.";
    case Kind::noDataReceived:
      return "No data was received.";
    case Kind::noResultReceived:
      return "No result was received.";
    case Kind::brenvoldException:
      return "The server reported an exception.";
  }
  return {};
}

std::optional<ApiError::Kind> apiErrorKind(const platform::ErrorPtr& error) {
  // The cast gives null both for a null error and for another error type, so either ends as no
  // value.
  if (auto api = std::dynamic_pointer_cast<const ApiError>(error)) return api->kind();
  return std::nullopt;
}

std::string JsonCodingError::localizedDescription() const {
  return (kind_ == Kind::decoding ? "The data could not be read: " : "The data could not be written: ") +
         detail_.description();
}

}  // namespace brenvoldkit
