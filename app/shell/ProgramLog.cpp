// SPDX-License-Identifier: Apache-2.0
#include "app/shell/ProgramLog.h"

#include <fcntl.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/foundation/SafeDir.h"

namespace brenvold {
namespace {

const char* levelName(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::debug:
      return "debug";
    case platform::LogLevel::info:
      return "info";
    case platform::LogLevel::error:
      return "error";
  }
  return "?";
}

std::runtime_error unwritable(const std::filesystem::path& folder, const std::string& reason) {
  return std::runtime_error("cannot write to the data folder " + folder.string() + " (" + reason +
                            "); choose another with --data-home DIR");
}

}  // namespace

ProgramLog::ProgramLog(const std::filesystem::path& dataHome, bool toStandardError) : path_(dataHome / "brenvold.log") {
  // The data home exists and takes new files: DataHome::open has made sure of both. Lines go only
  // to the data home's own plain file, never through a link or into a FIFO.
  auto opened = platform::SafeDir(dataHome).openFile(path_, O_WRONLY | O_CREAT | O_APPEND);
  if (!opened) throw unwritable(dataHome, opened.error().message);
  file_ = ::fdopen(opened.value().release(), "a");
  if (toStandardError) platform::Log::setDebugEnabled(true);
  if (toStandardError || platform::Log::isDebugEnabled()) return;
  previous_ = platform::Log::setSink([file = file_](const platform::LogRecord& record) {
    // The log serialises the calls of its sink.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(file, "%s [%s] %s: %s\n", stamp, levelName(record.level), record.category.c_str(),
                 record.message.c_str());
    std::fflush(file);
  });
  installed_ = true;
}

ProgramLog::~ProgramLog() {
  if (installed_) platform::Log::setSink(std::move(previous_));
  if (file_) std::fclose(file_);
}

}  // namespace brenvold
