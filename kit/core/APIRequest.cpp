// SPDX-License-Identifier: Apache-2.0
#include "kit/core/APIRequest.h"

#include <mutex>

#include "kit/core/BrenvoldApiDependencies.h"
#include "platform/foundation/DispatchQueue.h"

namespace brenvoldkit {

using platform::ErrorPtr;
using platform::URLRequest;

Result<URLRequest, ErrorPtr> APIRequest::buildUrlRequest() const {
  using R = Result<URLRequest, ErrorPtr>;
  auto url = getURL();
  if (!url) return R::failure(url.error());
  auto dependencies = registeredDependencies();
  URLRequest request(url.value(), platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData,
                     dependencies->requestTimeout());
  request.setHttpMethod(std::string(platform::rawValue(httpMethod)));
  request.setHttpBody(httpBody);
  dependencies->prepare(request);
  if (httpHeaders) {
    for (const auto& header : *httpHeaders) {
      if (header.name && header.value) request.addValue(*header.value, *header.name);
    }
  }
  return R::success(std::move(request));
}

void APIRequest::reportSuccess(const platform::Json& result) {
  if (delegate) delegate->didSucceed(shared_from_this(), result);
}

void APIRequest::reportFailure(const ErrorPtr& error, const std::optional<std::string>& message) {
  if (delegate) delegate->didFail(shared_from_this(), error, message);
}

namespace {

std::mutex sessionMutex;
std::shared_ptr<platform::URLSession> testSession;

std::shared_ptr<platform::URLSession> legacySession() {
  std::lock_guard lock(sessionMutex);
  if (testSession) return testSession;
  static std::shared_ptr<platform::URLSession> session =
      platform::URLSession::create(platform::URLSessionConfiguration::defaultConfiguration());
  return session;
}

}  // namespace

void APIHelper::setSessionForTesting(std::shared_ptr<platform::URLSession> session) {
  std::lock_guard lock(sessionMutex);
  testSession = std::move(session);
}

ErrorPtr APIHelper::start() {
  auto request = request_->buildUrlRequest();
  if (!request) return request.error();
  // Events go to the queue of the thread that started the load, in the order response, bytes, end.
  platform::DispatchQueue* queue = platform::DispatchQueue::current();
  if (!queue) queue = &platform::DispatchQueue::main();
  auto task = legacySession()->dataTask(
      std::move(request).value(), [self = shared_from_this(), queue](auto data, auto response, auto error) {
        queue->async([self, data = std::move(data), response = std::move(response), error = std::move(error)] {
          if (response) self->didReceiveResponse(*response);
          if (data) self->didReceiveData(*data);
          if (error) {
            self->didFailWithError(std::make_shared<platform::NetworkError>(*error));
          } else {
            self->didFinishLoading();
          }
        });
      });
  task->resume();
  return nullptr;
}

void APIHelper::send(const std::shared_ptr<APIRequest>& request) {
  auto helper = std::make_shared<APIHelper>(request);
  if (auto error = helper->start()) {
    if (request->delegate) request->delegate->didFail(request, error, std::nullopt);
  }
}

}  // namespace brenvoldkit
