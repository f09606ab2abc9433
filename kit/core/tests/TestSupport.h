// SPDX-License-Identifier: Apache-2.0
#pragma once

// Stand-ins for what the application answers to the kit, and small helpers of the kit's tests.

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/core/APIRequest.h"
#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "kit/core/HTTPStatusError.h"
#include "kit/core/JsonCodingError.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLSession.h"

namespace brenvoldkit::testing {

/// What an older-path request reported to its delegate.
struct RequestOutcome {
  bool success = false;
  platform::Json result;
  platform::ErrorPtr error;
  std::optional<std::string> message;
  const APIRequest* request = nullptr;  // identity only: a strong reference would be a cycle
  int calls = 0;
};

/// A delegate of the older request path that records each report.
class RecordingRequestDelegate final : public APIRequestDelegate {
 public:
  RequestOutcome outcome;
  void didSucceed(const std::shared_ptr<APIRequest>& request, const platform::Json& result) override {
    ++outcome.calls;
    outcome.success = true;
    outcome.result = result;
    outcome.request = request.get();
  }
  void didFail(const std::shared_ptr<APIRequest>& request, const platform::ErrorPtr& error,
               const std::optional<std::string>& message) override {
    ++outcome.calls;
    outcome.error = error;
    outcome.message = message;
    outcome.request = request.get();
  }
};

/// The application's dependencies object, with answers the test sets.
class FakeDependencies final : public BrenvoldApiDependencies {
 public:
  platform::Seconds timeout{60};
  std::optional<std::string> primary;
  std::optional<std::string> fallback;
  std::shared_ptr<platform::URLSession> session;
  /// Device headers the hook adds to older-path requests (as the application does for its server).
  std::optional<std::string> deviceKey;
  mutable std::atomic<int> prepareCalls{0};

  platform::Seconds requestTimeout() const override { return timeout; }
  std::optional<std::string> primaryServerUrl() const override { return primary; }
  void prepare(platform::URLRequest& request) const override {
    ++prepareCalls;
    if (deviceKey) request.setValue(*deviceKey, "Brenvold-Device-Key");
    request.setValue("Brenvold/1.0", "User-Agent");
    request.setValue("application/json; charset=utf-8", "Accept");
  }
  std::shared_ptr<platform::URLSession> urlSession() const override { return session; }
  std::optional<std::string> fallbackServerUrl() const override { return fallback; }
};

/// A record of the tests.
struct Item {
  std::string name;
  std::optional<double> weight;

  static platform::DecodeResult<Item> fromJson(const platform::Json& json, const std::string& path) {
    Item item;
    platform::JsonObjectReader r(json, path);
    r.required("name", item.name).optional("weight", item.weight);
    return r.finish(std::move(item));
  }
  platform::Json toJson() const { return platform::JsonObjectWriter().set("name", name).set("weight", weight).take(); }
};

inline std::string kindName(ApiError::Kind kind) {
  switch (kind) {
    case ApiError::Kind::serializationError: return "serializationError";
    case ApiError::Kind::deserializationError: return "deserializationError";
    case ApiError::Kind::invalidEndpoint: return "invalidEndpoint";
    case ApiError::Kind::connectionError: return "connectionError";
    case ApiError::Kind::updateWithoutUuid: return "updateWithoutUuid";
    case ApiError::Kind::noDataReceived: return "noDataReceived";
    case ApiError::Kind::noResultReceived: return "noResultReceived";
    case ApiError::Kind::brenvoldException: return "brenvoldException";
  }
  return "?";
}

/// A failure in one comparable word: "deserializationError(noResultReceived)", "invalidEndpoint(/x)".
inline std::string describe(const ApiError& error) {
  std::string out = kindName(error.kind());
  if (error.kind() == ApiError::Kind::invalidEndpoint) return out + "(" + error.path() + ")";
  const auto& payload = error.error();
  if (!payload) {
    bool carries = error.kind() == ApiError::Kind::serializationError ||
                   error.kind() == ApiError::Kind::deserializationError || error.kind() == ApiError::Kind::connectionError;
    return carries ? out + "()" : out;
  }
  if (auto api = std::dynamic_pointer_cast<const ApiError>(payload)) return out + "(" + describe(*api) + ")";
  if (std::dynamic_pointer_cast<const JsonCodingError>(payload)) return out + "(coding)";
  if (auto status = std::dynamic_pointer_cast<const HTTPStatusError>(payload)) {
    return out + "(status " + std::to_string(status->statusCode()) + ")";
  }
  if (std::dynamic_pointer_cast<const platform::NetworkError>(payload)) return out + "(network)";
  return out + "(?)";
}

}  // namespace brenvoldkit::testing
