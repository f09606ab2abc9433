// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace platform {

/// Stand-in for the file-provider manager through which the application tells the platform's
/// file-provider extension that a container changed. No extension runs here: the manager records
/// every signal (tests and the demo read them) and completes without error. Thread-safe.
class FileProviderManager {
 public:
  /// The identifier of the extension's root container.
  static constexpr std::string_view kRootContainerItemIdentifier = "NSFileProviderRootContainerItemIdentifier";

  using Completion = std::function<void(ErrorPtr error)>;

  static FileProviderManager& defaultManager();

  /// Records the signal, then calls `completion` (may be empty) with no error on the calling thread.
  void signalEnumerator(std::string_view containerItemIdentifier, const Completion& completion);

  /// The container identifiers signalled so far, oldest first.
  std::vector<std::string> signals() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> signals_;
};

}  // namespace platform
