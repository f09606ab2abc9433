// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/URLSession.h"

#include <thread>

#include "platform/foundation/SerialQueue.h"

namespace platform {

URLSession::URLSession(URLSessionConfiguration configuration, DispatchQueue* delegateQueue)
    : configuration_(std::move(configuration)), delegateQueue_(delegateQueue) {
  if (!delegateQueue_) {
    ownQueue_ = std::make_unique<SerialQueue>("platform.urlsession.delegate");
    delegateQueue_ = ownQueue_.get();
  }
}

URLSession::~URLSession() {
  // Dropped from one of its own completions: the queue cannot join its own thread, so another
  // thread ends it once this completion has returned.
  if (ownQueue_ && ownQueue_->isCurrent()) std::thread([queue = std::move(ownQueue_)] {}).detach();
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url, CompletionHandler completion) {
  return dataTask(URLRequest(url, configuration_.requestCachePolicy, configuration_.timeoutIntervalForRequest),
                  std::move(completion));
}

URLSession::CompletionHandler URLSession::completingOn(DispatchQueue& queue, CompletionHandler completion) {
  return [&queue, completion = std::move(completion)](std::optional<Data> data, std::optional<HTTPURLResponse> response,
                                                      std::optional<NetworkError> error) mutable {
    queue.async(
        [completion = std::move(completion), data = std::move(data), response = std::move(response),
         error = std::move(error)]() mutable { completion(std::move(data), std::move(response), std::move(error)); });
  };
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskAnsweredOn(DispatchQueue& completionQueue, URLRequest request,
                                                                   CompletionHandler completion) {
  // A session that knows no other queue completes on its own and hands the answer on.
  return dataTask(std::move(request), completingOn(completionQueue, std::move(completion)));
}

}  // namespace platform
