// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLSessionConfiguration.h"
#include "platform/foundation/URLSessionTask.h"

namespace platform {

class SerialQueue;

/// Loads HTTP(S) requests. `create()` gives the real transport; tests substitute a subclass of
/// their own.
///
/// - Completions run on the delegate queue, exactly once per task. With the main run loop as the
///   delegate queue the loads run on that loop's thread too (the loop waits on their sockets;
///   no other thread takes part, and a load moves on only while the loop runs). Otherwise they
///   run, many at once, on the transport's worker thread.
/// - TLS certificates are always verified. Plain http is refused for any host but loopback,
///   with an `insecureHttpRefused` error and nothing sent.
/// - Redirects are followed (up to 16). On a redirect to another origin (scheme, host, port) the
///   fields "Authorization" and "Cookie" of the request and of the configuration are not sent any
///   more, on that hop or any later one; cookies of the store still go where their rules allow.
///   A redirect that keeps the request's body (307, 308) is followed only within the first
///   request's origin: to another one the task fails with `redirectRefused` and nothing goes there.
/// - Origin-bound fields (of the configuration, then of the request, which wins) are checked
///   anew on every hop: each goes with a hop whose URL it applies to and with no other. A redirect
///   to another origin therefore drops them; a later hop back to the bound origin and path sends
///   them again, since that is the server they are meant for.
/// - An answer body longer than the configuration's `maximumResponseBytes` fails the task with
///   `dataLengthExceedsMaximum`.
/// - A request is never sent twice unless its method is idempotent (GET, HEAD, OPTIONS, TRACE, PUT,
///   DELETE): a POST or PATCH whose kept connection closes before any answer fails the task with
///   `networkConnectionLost`, where an idempotent request goes out again on another connection.
/// - Cookies come from and go to the configuration's cookie store.
class URLSession {
 public:
  using CompletionHandler = URLSessionCompletion;

  /// A session on the real transport. `delegateQueue` (not owned; must outlive the session)
  /// runs the completions; nullptr: the session's own serial queue.
  static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration = {},
                                            DispatchQueue* delegateQueue = nullptr);

  virtual ~URLSession();
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  const URLSessionConfiguration& configuration() const { return configuration_; }
  DispatchQueue& delegateQueue() const { return *delegateQueue_; }

  virtual std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, CompletionHandler completion) = 0;
  /// A data task whose completion runs on `completionQueue` (which must outlive the task) in place
  /// of the delegate queue. The session's transport then loads it off the main run loop even when
  /// that loop is the delegate queue: a large answer is received where it is read.
  virtual std::shared_ptr<URLSessionDataTask> dataTaskAnsweredOn(DispatchQueue& completionQueue, URLRequest request,
                                                                 CompletionHandler completion);
  /// A GET of `url` with the configuration's timeout and cache policy.
  std::shared_ptr<URLSessionDataTask> dataTask(const URL& url, CompletionHandler completion);
  /// `body` is sent as the request body (any body on the request is ignored).
  virtual std::shared_ptr<URLSessionUploadTask> uploadTask(URLRequest request, Data body,
                                                           CompletionHandler completion) = 0;
  /// `completion`, run on `queue` (which must outlive the task that calls it).
  static CompletionHandler completingOn(DispatchQueue& queue, CompletionHandler completion);
  /// Cancels every task, and the session takes no more: a task made or resumed after this sends
  /// nothing and completes with the `cancelled` error.
  virtual void invalidateAndCancel() = 0;

 protected:
  URLSession(URLSessionConfiguration configuration, DispatchQueue* delegateQueue);

 private:
  URLSessionConfiguration configuration_;
  std::unique_ptr<SerialQueue> ownQueue_;
  DispatchQueue* delegateQueue_;
};

}  // namespace platform
