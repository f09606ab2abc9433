// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "app/files/CheckStop.h"
#include "app/files/CredentialsAccessor.h"
#include "app/files/Share.h"
#include "app/files/ShareConnectionError.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLCredential.h"

namespace brenvold {

/// Checks whether a share can be reached with the address and credentials it holds. The
/// completion is called exactly once: at once on the calling thread when the check fails before
/// any network work, otherwise on the thread where the client answered. A check never changes the
/// share; the manager hands it a copy. Once `stop` is stopped the check sends nothing more and
/// answers with `stoppedResult()`, once the step it stopped has ended.
class ShareConnectionChecker {
 public:
  using Completion = std::function<void(ShareCheckResult result)>;

  /// Where a check connects to, and with what.
  struct Target {
    platform::URL url;
    platform::URLCredential credential;  ///< kept for the session only
  };

  virtual ~ShareConnectionChecker() = default;
  virtual void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) = 0;

  /// The answer of a check that was stopped: a connection error for the `cancelled` error.
  static ShareCheckResult stoppedResult();

  /// The steps both checks start with: the share's connection URL (`Share::connectionUrl()`), its
  /// current password and its user name (empty ones pass); `shareConfigurationInvalid` when one
  /// of them is missing.
  static platform::Result<Target, ShareConnectionError> target(const Share& share,
                                                               const CredentialsAccessor& credentials);
};

/// The checker of SMB shares.
class SMBConnectionChecker : public ShareConnectionChecker {
 public:
  /// Ends what the checker keeps between checks (the SMB check programs that wait for the next
  /// one); a later check starts anew. Told when its checks have been idle a while, and at their
  /// user's end. Blocks the calling thread until that has ended.
  virtual void rest() {}
};

/// The checker of WebDAV shares.
class WebDAVConnectionChecker : public ShareConnectionChecker {};

}  // namespace brenvold
