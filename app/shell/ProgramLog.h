// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdio>
#include <filesystem>

#include "platform/foundation/Log.h"

namespace brenvold {

/// Where the program's log lines go while it runs: the file "brenvold.log" in the data folder, so
/// that the terminal shows the screen only; standard error instead (debug lines included) when
/// `toStandardError` or BRENVOLD_DEBUG=1. The data folder is one that DataHome::open accepted; a log
/// file that cannot be opened there throws a `std::runtime_error` saying what to do.
class ProgramLog {
 public:
  ProgramLog(const std::filesystem::path& dataHome, bool toStandardError);
  ~ProgramLog();
  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;

  const std::filesystem::path& file() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool installed_ = false;
  platform::Log::Sink previous_;
};

}  // namespace brenvold
