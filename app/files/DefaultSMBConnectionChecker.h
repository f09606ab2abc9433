// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "app/files/CredentialsAccessor.h"
#include "app/files/SMBCheckProcess.h"
#include "app/files/ShareConnectionChecker.h"

namespace brenvold {

/// Checks an SMB share by opening it with Samba's client library, unencrypted, in an SMB check
/// program (`SMBCheckProcess`, which the check's stop kills): the server is the share's address
/// without its last path segment, the share the one that segment names (so "smb://host/share/folder"
/// is checked as the share "folder"). Blocks the calling thread and answers on it.
///
/// A check program that answered waits for the next check, so that the programs of one checker
/// start as often as more checks than before run at once, not once per check; `rest()` ends the
/// waiting ones, as does the checker's end. Thread-safe.
class DefaultSMBConnectionChecker final : public SMBConnectionChecker {
 public:
  explicit DefaultSMBConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials);

  void check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop, Completion completion) override;
  void rest() override;

 private:
  /// A waiting program, or a new one (or why none could be started).
  std::variant<std::unique_ptr<SMBCheckProcess>, SMBCheckAnswer> takeProgram();
  /// Keeps the program of a check that has answered for the next check, or ends it.
  void giveBack(std::unique_ptr<SMBCheckProcess> program, const CheckStop& stop);

  std::shared_ptr<const CredentialsAccessor> credentials_;
  std::mutex mutex_;
  /// The programs that wait for a check.
  std::vector<std::unique_ptr<SMBCheckProcess>> waiting_;
};

}  // namespace brenvold
