// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace brenvold {

/// Where screens hand errors they cannot do anything about. It keeps and writes nothing.
class Logger {
 public:
  /// The one logger of the process, made on first use (thread-safe).
  static Logger& shared() {
    static Logger logger;
    return logger;
  }

  /// Takes any error value and drops it.
  template <class Error>
  void log(const Error& /*error*/) const noexcept {}

 private:
  Logger() = default;
};

}  // namespace brenvold
