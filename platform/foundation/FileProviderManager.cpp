// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/FileProviderManager.h"

namespace platform {

// Keeps a mutex-guarded list of signalled container identifiers in one process-wide manager.
FileProviderManager& FileProviderManager::defaultManager() {
  static FileProviderManager manager;
  return manager;
}

void FileProviderManager::signalEnumerator(std::string_view containerItemIdentifier, const Completion& completion) {
  {
    std::lock_guard lock(mutex_);
    signals_.emplace_back(containerItemIdentifier);
  }
  // The lock is released by now, so the completion may call signals() or signalEnumerator()
  // without deadlock.
  if (completion) completion(nullptr);
}

std::vector<std::string> FileProviderManager::signals() const {
  std::lock_guard lock(mutex_);
  return signals_;
}

}  // namespace platform
