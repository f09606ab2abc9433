// SPDX-License-Identifier: Apache-2.0
#include "kit/core/RequestSender.h"

#include "kit/core/BrenvoldApi.h"

namespace brenvoldkit {

void sendRequest(const RequestDependencies& dependencies, OutgoingRequest outgoing,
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
  platform::URLSession::CompletionHandler completion = std::move(deliver);
  if (auto* queue = outgoing.answerQueue) {
    completion = [queue, deliver = std::move(completion)](std::optional<platform::Data> data,
                                                          std::optional<platform::HTTPURLResponse> response,
                                                          std::optional<platform::NetworkError> error) mutable {
      queue->async(
          [deliver = std::move(deliver), data = std::move(data), response = std::move(response),
           error = std::move(error)]() mutable { deliver(std::move(data), std::move(response), std::move(error)); });
    };
  }
  if (outgoing.upload) {
    session.uploadTask(std::move(request), std::move(*outgoing.upload), std::move(completion))->resume();
  } else {
    session.dataTask(std::move(request), std::move(completion))->resume();
  }
}

}  // namespace brenvoldkit
