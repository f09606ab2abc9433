// SPDX-License-Identifier: Apache-2.0
#include "app/files/DefaultWebDAVConnectionChecker.h"

#include "app/files/WebDAVClient.h"
#include "platform/foundation/TransportSecurity.h"

namespace brenvold {

// Gets the URL and credential for a share, refuses what cannot be tried, then asks the WebDAV
// client whether the server is reachable. Each early refusal goes to the completion on the calling
// thread; otherwise the client's callback answers.
DefaultWebDAVConnectionChecker::DefaultWebDAVConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials)
    : credentials_(std::move(credentials)) {}

void DefaultWebDAVConnectionChecker::check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop,
                                           Completion completion) {
  using Kind = ShareConnectionError::Kind;
  auto checked = target(*share, *credentials_);
  if (!checked) return completion(checked.error());
  const platform::URL& url = checked.value().url;
  // A URL without a host is tested as an empty host name.
  if (url.scheme() == "http" && !platform::TransportSecurity::isLoopbackHost(url.host().value_or(""))) {
    return completion(ShareConnectionError{Kind::webDavUnsupportedProtocol});
  }
  auto client = WebDAVClient::create(url, checked.value().credential);
  if (!client) return completion(ShareConnectionError{Kind::couldNotInitializeWebDavClient});
  // Takes the completion over by move, so no line below may call it; the early returns have to
  // come before this point.
  auto answered = [completion = std::move(completion)](bool reachable, platform::ErrorPtr error) {
    if (reachable) return completion(true);
    completion(ShareConnectionError{Kind::shareConnectionError, std::move(error)});
  };
  client->checkServerIsReachable(std::move(stop), std::move(answered));
}

}  // namespace brenvold
