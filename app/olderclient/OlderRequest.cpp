// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/OlderRequest.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "kit/core/BrenvoldApi.h"

namespace brenvold::OlderRequest {

// Turns a session's server URL and a path into an address, and dresses the requests sent there.
// apiUrl only puts the API prefix before the path and leaves the rest to serverUrl, which adds no
// slash of its own, so a path has to begin with one. prepared lets the session add its headers
// first and sets "Accept" last.
std::string apiUrl(const OlderClientSession& session, std::string_view path) {
  return serverUrl(session, std::string(brenvoldkit::BrenvoldApi::kApiPrefix) + std::string(path));
}

std::string serverUrl(const OlderClientSession& session, std::string_view path) {
  return session.serverUrl().value_or("") + std::string(path);
}

platform::URLRequest prepared(platform::URL url, platform::Seconds timeout, const OlderClientSession& session) {
  platform::URLRequest request(std::move(url), platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData, timeout);
  session.prepareUrlRequest(request);
  URLRequestUserAgent::setAcceptJson(request);
  return request;
}

}  // namespace brenvold::OlderRequest
