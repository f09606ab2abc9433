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

}  // namespace platform
