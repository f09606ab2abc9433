// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/files/CheckStop.h"
#include "app/files/smbcheck/SMBCheckMessages.h"

namespace brenvold {

/// A run of the SMB check program (`brenvold-smb-check`, beside this program's file), a process of
/// its own that answers SMB share checks one after another. Samba's client library cannot be
/// stopped from another thread, and it has the credential from its first step (it asks for it
/// before it connects): so a check's stop kills the process, which closes its connection at
/// whatever step the check has reached, and nothing more of the check reaches the server. A process
/// that was killed, or that gave less than a whole answer, takes no other check.
/// One check at a time, on one thread at a time (the stop aside). Destroying it ends the program
/// (its input ends) and waits until it has ended.
class SMBCheckProcess {
 public:
  /// Starts the check program; when it cannot be started (or found), the answer that says so
  /// (`clientUnavailable`).
  static std::variant<std::unique_ptr<SMBCheckProcess>, SMBCheckAnswer> start();
  ~SMBCheckProcess();
  SMBCheckProcess(const SMBCheckProcess&) = delete;
  SMBCheckProcess& operator=(const SMBCheckProcess&) = delete;

  /// How long past the request's own timeout a check waits for the program's answer: then the
  /// program is killed and the check fails as timed out.
  static constexpr std::chrono::milliseconds kAnswerGrace{2000};

  /// The check program's answer to `request`; none when `stop` was stopped before or while it ran.
  /// A program that ends or answers without a whole answer answers `clientUnavailable` with an
  /// error that says so; one that has not answered `kAnswerGrace` after the request's timeout is
  /// killed, and the check answers `notOpened` with the timeout's error. Blocks the calling thread
  /// until the answer has come, the program ended, or that time has passed.
  std::optional<SMBCheckAnswer> check(const SMBCheckRequest& request, CheckStop& stop);
  /// Whether it can take another check: it answered each check whole, was not killed, and has not
  /// ended.
  bool usable() const;

  /// One check in a program of its own, which ends with it.
  static std::optional<SMBCheckAnswer> run(const SMBCheckRequest& request, CheckStop& stop);

  /// Where the check program is: beside the file of the running program; none when that file's path
  /// cannot be read (a check then answers `clientUnavailable`, as for a missing program).
  static std::optional<std::filesystem::path> programPath();
  /// How many check programs this process has started (for the tests).
  static std::size_t started();

 private:
  class Child;

  SMBCheckProcess(pid_t pid, int channel);
  /// Reads until a whole answer has come; none when the program ended before, said something else,
  /// or had not answered by `deadline` (then `late` is set).
  std::optional<SMBCheckAnswer> receiveAnswer(std::chrono::steady_clock::time_point deadline, bool& late);
  /// Kills the program and waits for its end; its wait status.
  int end();

  std::shared_ptr<Child> child_;
  int channel_;
  std::string received_;
  std::uint64_t checks_ = 0;
  bool usable_ = true;
};

}  // namespace brenvold
