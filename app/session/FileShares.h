// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

/// What the user's session asks of the user's file shares: keep the signed-in user's single-sign-on
/// credential, reload the shares the server assigns, and clean them up when the session ends. The
/// program hands the user's session a maker of them; without one `NullFileShares` answers. Main
/// thread only.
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
};

}  // namespace brenvold
