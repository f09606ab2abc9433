// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { debug, info, error };

struct LogRecord {
  LogLevel level;
  std::string category;
  std::string message;
};

/// The process log. Lines go to standard error unless a sink is installed (tests capture them).
/// Debug lines are dropped unless debug logging is on: the environment variable BRENVOLD_DEBUG=1
/// at start, or `setDebugEnabled`. Messages are written as given: callers redact secrets first
/// (see LogRedaction.h). Thread-safe.
class Log {
 public:
  using Sink = std::function<void(const LogRecord&)>;

  static void write(LogLevel level, std::string_view category, std::string_view message);
  static void debug(std::string_view category, std::string_view message) {
    write(LogLevel::debug, category, message);
  }
  static void info(std::string_view category, std::string_view message) {
    write(LogLevel::info, category, message);
  }
  static void error(std::string_view category, std::string_view message) {
    write(LogLevel::error, category, message);
  }

  static bool isDebugEnabled();
  static void setDebugEnabled(bool enabled);
  /// Installs `sink` (nullptr = standard error) and returns the one it replaces.
  static Sink setSink(Sink sink);
};

}  // namespace platform
