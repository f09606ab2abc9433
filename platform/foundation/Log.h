// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

enum class LogLevel { debug, info, error };

struct LogRecord {
  LogLevel level;
  std::string category;
  std::string message;
};

/// The process log. Lines go to standard error unless a sink is installed (tests capture them).
/// Debug lines are dropped unless debug logging is on: the environment variable BRENVOLD_DEBUG=1
/// at start, or `setDebugEnabled`. The user information of every URL in a message is masked here
/// (`LogRedaction::redactUrlUserinfo`); other secrets callers redact first (see LogRedaction.h).
/// Every message is then escaped as the screen escapes text (`TerminalText::escaped`: its line
/// breaks kept), before any sink sees it. Thread-safe.
///
/// A debug line's text is built only when debug logging is on: `debug` takes a constant text or a
/// callable that makes the text, and calls it only then:
///   Log::debug("http", [&] { return "answer " + redactJsonBody(body); });
class Log {
 public:
  using Sink = std::function<void(const LogRecord&)>;

  static void write(LogLevel level, std::string_view category, std::string_view message);

  /// `makeText()` (giving anything a std::string can be made of) runs only when debug logging is on.
  template <class MakeText>
    requires std::is_invocable_v<MakeText&>
  static void debug(std::string_view category, MakeText&& makeText) {
    if (!isDebugEnabled()) return;
    write(LogLevel::debug, category, std::string(std::forward<MakeText>(makeText)()));
  }
  /// A constant text costs nothing to pass.
  template <std::size_t N>
  static void debug(std::string_view category, const char (&text)[N]) {
    if (isDebugEnabled()) write(LogLevel::debug, category, text);
  }
  static void info(std::string_view category, std::string_view message) { write(LogLevel::info, category, message); }
  static void error(std::string_view category, std::string_view message) { write(LogLevel::error, category, message); }

  static bool isDebugEnabled();
  static void setDebugEnabled(bool enabled);
  /// Installs `sink` (nullptr = standard error) and returns the one it replaces.
  static Sink setSink(Sink sink);
};

}  // namespace platform
