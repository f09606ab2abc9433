// SPDX-License-Identifier: Apache-2.0
#include "app/files/ShareConnectionChecker.h"

#include "platform/foundation/NetworkError.h"

namespace brenvold {

ShareCheckResult ShareConnectionChecker::stoppedResult() {
  return ShareConnectionError{ShareConnectionError::Kind::shareConnectionError,
                              std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::cancelled)};
}

platform::Result<ShareConnectionChecker::Target, ShareConnectionError> ShareConnectionChecker::target(
    const Share& share, const CredentialsAccessor& credentials) {
  const ShareConnectionError invalid{ShareConnectionError::Kind::shareConfigurationInvalid};
  auto url = share.connectionUrl();
  if (!url) return invalid;
  auto password = share.currentPassword(credentials);
  if (!password || !share.username()) return invalid;
  return Target{std::move(*url), platform::URLCredential{*share.username(), std::move(*password)}};
}

}  // namespace brenvold
