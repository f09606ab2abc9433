// SPDX-License-Identifier: Apache-2.0
#include "app/session/FileShares.h"

#include "app/session/NullFileShares.h"
#include "app/support/AppEnvironment.h"

namespace brenvold {

FileShares& FileShares::installed() {
  static NullFileShares none;
  const auto shares = AppEnvironment::current()->fileShares.get();
  return shares ? *shares : none;
}

void FileShares::install(std::shared_ptr<FileShares> shares) { AppEnvironment::current()->fileShares.set(std::move(shares)); }

}  // namespace brenvold
