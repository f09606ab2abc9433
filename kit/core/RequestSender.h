// SPDX-License-Identifier: Apache-2.0
#pragma once

// The one place where the kit's newer requests are built and started. What the answer means is
// decided elsewhere (AnswerOutcome.h): the sender only hands the session's (data, response,
// error) on, on the session's delegate queue.

#include <optional>
#include <string>

#include "kit/core/AnswerBounds.h"
#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLSession.h"

namespace brenvoldkit {

enum class RequestLogging { none, requestOnly, requestAndAnswer };

enum class RequestTimeout {
  kit,      ///< the kit's fixed 60 seconds and the protocol's cache policy
  session,  ///< the session configuration's timeout and cache policy
};

struct OutgoingRequest {
  platform::URL url;
  std::string method = "GET";
  /// Sent as the body of an upload task; without it the request runs as a data task.
  std::optional<platform::Data> upload;
  RequestLogging logging = RequestLogging::requestAndAnswer;
  RequestTimeout timeout = RequestTimeout::kit;
  /// What the answer may hold (AnswerBounds.h).
  AnswerBounds bounds = kRecordAnswer;
  /// Where the answer is logged, read and handed on; the session's delegate queue when none. For an
  /// answer whose reading would hold that queue up (a long list); the queue outlives the request.
  platform::DispatchQueue* answerQueue = nullptr;
};

/// Starts `request` on the snapshot's session (which must be there) and hands what the task
/// delivers to `answer`, after logging it as `request.logging` says, on `request.answerQueue` when
/// one is named. No header fields are set. Returns the task, started.
std::shared_ptr<platform::URLSessionTask> sendRequest(const RequestDependencies& dependencies, OutgoingRequest request,
                                                      platform::URLSession::CompletionHandler answer);

}  // namespace brenvoldkit
