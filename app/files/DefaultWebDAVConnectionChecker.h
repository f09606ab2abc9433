// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/files/CredentialsAccessor.h"
#include "app/files/ShareConnectionChecker.h"

namespace brenvold {

/// Checks a WebDAV share with a reachability request of `WebDAVClient`. Plain http is refused for
/// any host but a loopback one before anything is sent. Answers on the transport's thread.
class DefaultWebDAVConnectionChecker final : public WebDAVConnectionChecker {
 public:
  explicit DefaultWebDAVConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials);

  void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) override;

 private:
  std::shared_ptr<const CredentialsAccessor> credentials_;
};

}  // namespace brenvold
