// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/session/FileShares.h"

namespace brenvold {

/// The file shares while none are installed: there are no shares, so nothing happens.
class NullFileShares : public FileShares {
 public:
  void reloadShares() override {}
  void saveSingleSignOnCredentials() override {}
  void clearFileSharesOnLogout() override {}
};

}  // namespace brenvold
