// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// The program's first step: it must not be dumpable before it reads a secret (see CoreDumps). The
/// kernel starts an execute-only program not dumpable, judging by the rights of the process that
/// starts it: one that could read the program anyway (a launcher that keeps CAP_DAC_READ_SEARCH at
/// its exec, as root's `setpriv --reuid=...` does) leaves it dumpable, and another process of the
/// user may open its memory meanwhile and read on after the program closes it. Such a program
/// starts itself again: this time the kernel judges by the program's own rights and starts it not
/// dumpable, and what was opened of the first start's memory holds none of the second's.
class DumpableStart {
 public:
  /// Set for the second start; taken out of the environment by it.
  static constexpr const char* kStartedAgain = "BRENVOLD_STARTED_AGAIN";

  /// Makes the process not dumpable, unless core files are asked for; where it was started dumpable
  /// though the user cannot read the program, execs it again with `argv` (and returns only when
  /// that fails).
  static void ensure(char** argv);
};

}  // namespace brenvold
