// SPDX-License-Identifier: Apache-2.0
#include "app/files/ShareConnectionChecker.h"

namespace brenvold {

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
