// SPDX-License-Identifier: Apache-2.0
#include "kit/core/RequestSender.h"

#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

std::shared_ptr<platform::URLSessionTask> sendRequest(const RequestDependencies& dependencies, OutgoingRequest outgoing,
                                                      platform::URLSession::CompletionHandler answer) {
  auto& session = *dependencies.session;
  platform::URLRequest request =
      outgoing.timeout == RequestTimeout::session
          ? platform::URLRequest(outgoing.url, session.configuration().requestCachePolicy,
                                 session.configuration().timeoutIntervalForRequest)
          : platform::URLRequest(outgoing.url, platform::URLRequestCachePolicy::useProtocolCachePolicy,
                                 BrenvoldApi::kRequestTimeout);
  request.setHttpMethod(outgoing.method);
  boundAnswer(request, outgoing.bounds);
  if (outgoing.logging != RequestLogging::none) BrenvoldApi::log(request);

  auto deliver = [request, logging = outgoing.logging, answer = std::move(answer)](
                     std::optional<platform::Data> data, std::optional<platform::HTTPURLResponse> response,
                     std::optional<platform::NetworkError> error) mutable {
    if (logging == RequestLogging::requestAndAnswer)
      BrenvoldApi::log(response, data, request, error ? &*error : nullptr);
    answer(std::move(data), std::move(response), std::move(error));
  };
  std::shared_ptr<platform::URLSessionTask> task;
  if (outgoing.upload) {
    platform::URLSession::CompletionHandler completion = std::move(deliver);
    if (auto* queue = outgoing.answerQueue)
      completion = platform::URLSession::completingOn(*queue, std::move(completion));
    task = session.uploadTask(std::move(request), std::move(*outgoing.upload), std::move(completion));
  } else if (auto* queue = outgoing.answerQueue) {
    // Received where it is read: a large answer keeps no other thread busy.
    task = session.dataTaskAnsweredOn(*queue, std::move(request), std::move(deliver));
  } else {
    task = session.dataTask(std::move(request), std::move(deliver));
  }
  task->resume();
  return task;
}

}  // namespace brenvoldkit
