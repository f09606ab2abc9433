// SPDX-License-Identifier: Apache-2.0
#include "kit/testing/Outcomes.h"

#include <memory>

#include "kit/core/HTTPStatusError.h"
#include "kit/core/JsonCodingError.h"
#include "platform/foundation/NetworkError.h"

namespace brenvoldkit::testing {

// Turns an ApiError into short text that tests can compare. `kindName` gives the word for the
// kind, and `describe` appends in parentheses what the error carries: the path for an invalid
// endpoint, otherwise a tag chosen by the payload's dynamic type. A payload that is itself an
// ApiError is described by recursion, so nested failures read from the outside in.
std::string kindName(ApiError::Kind kind) {
  switch (kind) {
    case ApiError::Kind::serializationError:
      return "serializationError";
    case ApiError::Kind::deserializationError:
      return "deserializationError";
    case ApiError::Kind::invalidEndpoint:
      return "invalidEndpoint";
    case ApiError::Kind::connectionError:
      return "connectionError";
    case ApiError::Kind::updateWithoutUuid:
      return "updateWithoutUuid";
    case ApiError::Kind::noDataReceived:
      return "noDataReceived";
    case ApiError::Kind::noResultReceived:
      return "noResultReceived";
    case ApiError::Kind::brenvoldException:
      return "brenvoldException";
  }
  return "?";
}

std::string describe(const ApiError& error) {
  std::string out = kindName(error.kind());
  if (error.kind() == ApiError::Kind::invalidEndpoint) return out + "(" + error.path() + ")";
  const auto& payload = error.error();
  if (!payload) {
    // These kinds show a missing payload as empty parentheses, "connectionError()"; the others
    // stay a bare word, "noDataReceived".
    bool carries = error.kind() == ApiError::Kind::serializationError ||
                   error.kind() == ApiError::Kind::deserializationError ||
                   error.kind() == ApiError::Kind::connectionError;
    return carries ? out + "()" : out;
  }
  if (auto api = std::dynamic_pointer_cast<const ApiError>(payload)) return out + "(" + describe(*api) + ")";
  if (std::dynamic_pointer_cast<const JsonCodingError>(payload)) return out + "(coding)";
  // A connectionError holding status 404 reads "connectionError(status 404)".
  if (auto status = std::dynamic_pointer_cast<const HTTPStatusError>(payload)) {
    return out + "(status " + std::to_string(status->statusCode()) + ")";
  }
  if (std::dynamic_pointer_cast<const platform::NetworkError>(payload)) return out + "(network)";
  // A payload of another type still shows that something was carried.
  return out + "(?)";
}

}  // namespace brenvoldkit::testing
