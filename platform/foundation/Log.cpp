// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Log.h"

#include "platform/foundation/EnvironmentFlag.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/TerminalText.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// Filters, masks and escapes a message, then hands it to the installed sink or standard error.
// Mutex, sink and debug flag are function-local statics, built on first use, so logging works
// during another file's static initialisation. The mutex serialises delivery and sink changes; the
// flag is atomic and read without it.
std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

Log::Sink& sinkSlot() {
  static Log::Sink sink;
  return sink;
}

std::atomic<bool>& debugFlag() {
  // A value that is no yes/no word is no: the program refuses it as it starts.
  static std::atomic<bool> flag = EnvironmentFlag::parse(std::getenv("BRENVOLD_DEBUG")).value_or(false);
  return flag;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "debug";
    case LogLevel::info:
      return "info";
    case LogLevel::error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::write(LogLevel level, std::string_view category, std::string_view message) {
  if (level == LogLevel::debug && !isDebugEnabled()) return;
  const std::string text = TerminalText::escaped(LogRedaction::redactUrlUserinfo(message));
  std::lock_guard lock(sinkMutex());
  if (sinkSlot()) {
    // Runs with the mutex held: a sink must not log or call `setSink`, which would lock it again.
    sinkSlot()(LogRecord{level, std::string(category), text});
    return;
  }
  // A string_view need not end in a zero, so the precision bounds the category.
  std::fprintf(stderr, "[%s] %.*s: %s\n", levelName(level), static_cast<int>(category.size()), category.data(),
               text.c_str());
}

bool Log::isDebugEnabled() { return debugFlag().load(); }

void Log::setDebugEnabled(bool enabled) { debugFlag().store(enabled); }

Log::Sink Log::setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(sinkSlot());
  sinkSlot() = std::move(sink);
  return previous;
}

}  // namespace platform
