// SPDX-License-Identifier: Apache-2.0
#include "app/session/FileShares.h"

#include <mutex>

namespace brenvold {
namespace {

std::mutex fileSharesMutex;
std::shared_ptr<FileShares>& installedFileShares() {
  static std::shared_ptr<FileShares> shares;
  return shares;
}

}  // namespace

FileShares& FileShares::installed() {
  static FileShares none;
  std::lock_guard lock(fileSharesMutex);
  auto& shares = installedFileShares();
  return shares ? *shares : none;
}

void FileShares::install(std::shared_ptr<FileShares> shares) {
  std::lock_guard lock(fileSharesMutex);
  installedFileShares() = std::move(shares);
}

}  // namespace brenvold
