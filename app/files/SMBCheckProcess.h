// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>

#include "app/files/CheckStop.h"
#include "app/files/smbcheck/SMBCheckMessages.h"

namespace brenvold {

/// Runs one SMB share check in the SMB check program (`brenvold-smb-check`, beside this program's
/// file), a process of its own. Samba's client library cannot be stopped from another thread, and
/// it has the credential from its first step (it asks for it before it connects): so the check's
/// stop kills the process, which closes its connection at whatever step the check has reached, and
/// nothing more of the check reaches the server.
class SMBCheckProcess {
 public:
  /// The check program's answer to `request`; none when `stop` was stopped before or while it ran.
  /// A program that cannot be started, or ends without a whole answer or without success, answers
  /// `clientUnavailable` with an error that says so. Blocks the calling thread until the program
  /// has ended.
  static std::optional<SMBCheckAnswer> run(const SMBCheckRequest& request, CheckStop& stop);

  /// Where the check program is: beside the file of the running program; none when that file's path
  /// cannot be read (a check then answers `clientUnavailable`, as for a missing program).
  static std::optional<std::filesystem::path> programPath();
};

}  // namespace brenvold
