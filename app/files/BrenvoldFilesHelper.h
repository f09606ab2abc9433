// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/files/ShareManager.h"
#include "platform/foundation/HTTPCookieStorage.h"

namespace brenvold {

/// What the session core and the login flow call on the file shares. Main thread only.
class BrenvoldFilesHelper {
 public:
  BrenvoldFilesHelper(std::shared_ptr<ShareManager> shareManager, platform::HTTPCookieStorage& cookies);

  /// The share manager's `reloadShares()`.
  void reloadShares();
  /// Copies the signed-in user's saved login password into the file shares' single-sign-on
  /// credential, and logs whether it did. Neither saves nor reloads the list.
  void saveSingleSignOnCredentials();
  /// Cleans the file shares up as the session ends:
  /// - enrolled, not shared: nothing;
  /// - enrolled and shared: every file-share credential, the stored list and every cookie go;
  /// - not enrolled: the stored shares stay, marked unreachable, without their passwords; the
  ///   signed-in user's single-sign-on credential and the items of user shares that a server list
  ///   displaced go too.
  void clearFileSharesOnLogout();

 private:
  std::shared_ptr<ShareManager> shareManager_;
  platform::HTTPCookieStorage& cookies_;
};

}  // namespace brenvold
