// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLRequest.h"

namespace platform {

/// What a task completes with. A transport error gives no data; an HTTP answer always gives data
/// (empty for an empty body).
using URLSessionCompletion = std::function<void(std::optional<Data> data, std::optional<HTTPURLResponse> response,
                                                std::optional<NetworkError> error)>;

/// One load of a URL session. Created suspended; `resume()` starts it. Its completion runs
/// exactly once on the session's delegate queue (with a `cancelled` error after `cancel()`).
class URLSessionTask {
 public:
  enum class State { suspended, running, canceling, completed };

  virtual ~URLSessionTask() = default;
  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;

  /// Starts the load; does nothing once started.
  virtual void resume() = 0;
  /// Stops the load; the completion gets a `cancelled` error unless it already ran.
  virtual void cancel() = 0;

  State state() const { return state_.load(); }
  std::uint64_t taskIdentifier() const { return identifier_; }
  const URLRequest& originalRequest() const { return request_; }

 protected:
  URLSessionTask(std::uint64_t identifier, URLRequest&& request)
      : identifier_(identifier), request_(std::move(request)) {}
  void setState(State state) { state_.store(state); }
  /// Moves from `from` to `to`; false when the state was not `from`.
  bool transition(State from, State to) { return state_.compare_exchange_strong(from, to); }

 private:
  std::uint64_t identifier_;
  URLRequest request_;
  std::atomic<State> state_{State::suspended};
};

class URLSessionDataTask : public URLSessionTask {
 protected:
  using URLSessionTask::URLSessionTask;
};

/// A data task whose body was handed to the task rather than set on the request.
class URLSessionUploadTask : public URLSessionDataTask {
 protected:
  using URLSessionDataTask::URLSessionDataTask;
};

}  // namespace platform
