// SPDX-License-Identifier: Apache-2.0
#include "app/session/FileShares.h"

#include "app/session/NullFileShares.h"
#include "app/support/Installed.h"

namespace brenvold {

// Holds the process-wide file shares in a slot that is never destroyed; while none are installed,
// callers get one common NullFileShares and need no null check.
Installed<std::shared_ptr<FileShares>>& FileShares::slot() {
  static auto* slot = new Installed<std::shared_ptr<FileShares>>();
  return *slot;
}

FileShares& FileShares::installed() {
  static NullFileShares none;
  const auto shares = slot().get();
  return shares ? *shares : none;
}

void FileShares::install(std::shared_ptr<FileShares> shares) { slot().set(std::move(shares)); }

}  // namespace brenvold
