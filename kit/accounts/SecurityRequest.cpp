// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/SecurityRequest.h"

#include "kit/core/BrenvoldApi.h"
#include "kit/core/BrenvoldApiDependencies.h"

namespace brenvoldkit::security_request {

std::optional<platform::URLComponents> serverComponents(std::string_view path) {
  auto server = BrenvoldApi::serverUrl();
  if (!server) return std::nullopt;
  return platform::URLComponents::fromString(*server + std::string(path));
}

platform::URLRequest makeRequest(const platform::URL& url, const char* method) {
  platform::URLRequest request(url, platform::URLRequestCachePolicy::useProtocolCachePolicy,
                               BrenvoldApi::kRequestTimeout);
  request.setHttpMethod(method);
  return request;
}

void send(platform::URLRequest request, std::optional<platform::Data> upload, Logging logging, BodyHandler handler) {
  if (logging != Logging::none) BrenvoldApi::log(request);
  auto completion = [request, logging, handler = std::move(handler)](std::optional<platform::Data> data,
                                                                     std::optional<platform::HTTPURLResponse> response,
                                                                     std::optional<platform::NetworkError> error) {
    if (logging == Logging::requestAndAnswer) BrenvoldApi::log(response, data, request, error ? &*error : nullptr);
    if (response && response->statusCode() >= 400) data.reset();
    handler(std::move(data));
  };
  auto session = registeredDependencies()->urlSession();
  if (upload) {
    session->uploadTask(std::move(request), std::move(*upload), std::move(completion))->resume();
  } else {
    session->dataTask(std::move(request), std::move(completion))->resume();
  }
}

}  // namespace brenvoldkit::security_request
