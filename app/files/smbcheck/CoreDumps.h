// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Whether a crash of the program may leave its memory, passwords among it, in a core file: not
/// unless the user asks for core files with the environment variable BRENVOLD_CORE_DUMPS=1 (any
/// other value is no; the program refuses a value that is no yes/no word as it starts).
/// Otherwise the process is marked not dumpable (which also keeps the user's other processes from
/// reading its memory) and its core file limit is 0. The program and the SMB check program, which
/// holds a share's password and links only this folder, each apply it as they start (a new program
/// is dumpable again).
class CoreDumps {
 public:
  static constexpr const char* kEnvironmentVariable = "BRENVOLD_CORE_DUMPS";

  /// Applies the choice that `value` of the variable makes (nullptr: not set) to this process.
  static void apply(const char* value);
};

}  // namespace brenvold
