// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/core/APIRequest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JsonCoding.h"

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

}  // namespace brenvoldkit::testing
