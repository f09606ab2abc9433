// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/files/CredentialsAccessor.h"
#include "app/files/ShareConnectionChecker.h"

namespace brenvold {

/// Checks an SMB share by opening it with Samba's client library, unencrypted, in the SMB check
/// program (`SMBCheckProcess`, which the stop kills): the server is the share's address without
/// its last path segment, the share the one that segment names (so "smb://host/share/folder" is
/// checked as the share "folder"). Blocks the calling thread and answers on it.
class DefaultSMBConnectionChecker final : public SMBConnectionChecker {
 public:
  explicit DefaultSMBConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials);

  void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) override;

 private:
  std::shared_ptr<const CredentialsAccessor> credentials_;
};

}  // namespace brenvold
