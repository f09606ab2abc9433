// SPDX-License-Identifier: Apache-2.0
#include "kit/core/APIRequest.h"

#include "kit/core/AnswerBounds.h"
#include "kit/core/BrenvoldApiDependencies.h"

namespace brenvoldkit {

using platform::ErrorPtr;
using platform::URLRequest;

// Turns a request object into a URL request, loads it and passes the outcome to the delegate.
// send() puts the request in a helper, start() builds it and opens the connection, and the
// helper's callbacks later hand the answer back to the request, which can report through
// reportSuccess() or reportFailure(). The dependencies must be registered first, since building
// reads them.
Result<URLRequest, ErrorPtr> APIRequest::buildUrlRequest() const {
  using R = Result<URLRequest, ErrorPtr>;
  auto url = getURL();
  if (!url) return R::failure(url.error());
  auto dependencies = registeredDependencies();
  URLRequest request(url.value(), platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData,
                     dependencies->requestTimeout());
  request.setHttpMethod(std::string(platform::rawValue(httpMethod)));
  request.setHttpBody(httpBody);
  boundAnswer(request, kRecordAnswer);
  dependencies->prepare(request);
  if (httpHeaders) {
    for (const auto& header : *httpHeaders) {
      // A header lacking its name or its value is skipped without an error.
      if (header.name && header.value) request.addValue(*header.value, *header.name);
    }
  }
  return R::success(std::move(request));
}

void APIRequest::reportSuccess(const platform::Json& result) {
  // The request must be owned by a shared_ptr, or shared_from_this() throws std::bad_weak_ptr.
  if (delegate) delegate->didSucceed(shared_from_this(), result);
}

void APIRequest::reportFailure(const ErrorPtr& error, const std::optional<std::string>& message) {
  if (delegate) delegate->didFail(shared_from_this(), error, message);
}

ErrorPtr APIHelper::start() {
  auto request = request_->buildUrlRequest();
  if (!request) return request.error();
  auto connection = platform::URLConnection::create(std::move(request).value(), shared_from_this());
  connection->start();
  return nullptr;
}

void APIHelper::send(const std::shared_ptr<APIRequest>& request) {
  auto helper = std::make_shared<APIHelper>(request);
  if (auto error = helper->start()) {
    // Only a failure to build is reported here; a failed load arrives later through
    // didFailWithError().
    if (request->delegate) request->delegate->didFail(request, error, std::nullopt);
  }
}

}  // namespace brenvoldkit
