// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/files/BrenvoldFilesHelper.h"
#include "app/files/FilesSession.h"
#include "app/files/ServerShareList.h"
#include "app/files/ShareManager.h"
#include "app/session/FileShares.h"
#include "kit/core/Result.h"
#include "platform/foundation/HTTPCookieStorage.h"

namespace brenvold {

/// The file shares of the process: the one share manager with its collaborators, and the helper
/// through which the session reaches it (as the session's FileShares, which forwards to the
/// helper). The program makes one, keeps it and installs it.
class BrenvoldFiles final : public FileShares {
 public:
  /// Fetches the shares that the server assigns to the device.
  class BrenvoldClientDataSource final : public ShareManagerDataSource {
   public:
    Stop loadServerShares(Completion completion) override;
    /// The shares of the first configuration of a successful answer (those without path or
    /// protocol dropped, each made as it was read); nothing for a failed one.
    static std::optional<ShareManager::ShareList> shares(
        brenvoldkit::Result<std::vector<ServerFilesConfiguration>> answer);
  };

  /// A manager on a BrenvoldClientDataSource and the default SMB and WebDAV checkers, with the
  /// share credentials in `credentials` and the process's background queue, file-provider manager
  /// and defaults suite.
  BrenvoldFiles(std::shared_ptr<FilesSession> session, const std::shared_ptr<CredentialsAccessor>& credentials,
                platform::HTTPCookieStorage& cookies = platform::HTTPCookieStorage::shared());

  const std::shared_ptr<ShareManager>& shareManager() const { return shareManager_; }
  BrenvoldFilesHelper& helper() { return helper_; }

  // FileShares
  void reloadShares() override { helper_.reloadShares(); }
  void saveSingleSignOnCredentials() override { helper_.saveSingleSignOnCredentials(); }
  void clearFileSharesOnLogout() override { helper_.clearFileSharesOnLogout(); }

 private:
  std::shared_ptr<ShareManager> shareManager_;
  BrenvoldFilesHelper helper_;
};

}  // namespace brenvold
