// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include "app/support/Installed.h"

namespace brenvold {

/// What the session asks of the file shares: keep the signed-in user's single-sign-on credential,
/// reload the shares the server assigns, and clean them up when a session ends. The file-share
/// code installs its implementation; until then `NullFileShares` answers. Main thread only.
class FileShares {
 public:
  virtual ~FileShares() = default;

  /// With a stored device key: fetch the device's share configurations and hand them to the
  /// share manager; without one: hand it no shares.
  virtual void reloadShares() = 0;
  /// Copies the signed-in user's saved login password into the file shares' single-sign-on
  /// credential; neither saves nor reloads the share list.
  virtual void saveSingleSignOnCredentials() = 0;
  /// Removes the share credentials (and, on a shared device, the share list and cookies).
  virtual void clearFileSharesOnLogout() = 0;

  /// The installed implementation, or a `NullFileShares`.
  static FileShares& installed();
  /// Where `installed()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<FileShares>>& slot();
  /// Installs an implementation (nullptr: back to the null one).
  static void install(std::shared_ptr<FileShares> shares);
};

}  // namespace brenvold
