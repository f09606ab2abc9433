// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/testing/LoopbackListener.h"

namespace platform::testing {

/// A plain TCP listener on 127.0.0.1 (a port the system chooses) that records every byte each
/// connection sends, for tests of what must never reach a host: a redirect target that must not
/// get a request's body, a second server that must not be asked. It answers each connection's
/// first request head with an empty 200 and "Connection: close", so that a client that does come
/// here finishes instead of waiting; it keeps reading (and recording) until the client closes.
class RecordingListener {
 public:
  RecordingListener();
  ~RecordingListener();
  RecordingListener(const RecordingListener&) = delete;
  RecordingListener& operator=(const RecordingListener&) = delete;

  int port() const { return listener_.port(); }
  /// "http://127.0.0.1:<port>".
  std::string baseUrl() const;
  /// `baseUrl()` + `path`.
  std::string url(std::string_view path) const { return baseUrl() + std::string(path); }

  /// What each accepted connection sent so far, in the order they were accepted.
  std::vector<std::string> connections() const;
  /// Everything received, all connections one after another.
  std::string received() const;
  /// The head (up to and with the blank line) of the first request of the first connection;
  /// empty until one arrived.
  std::string firstHead() const;

 private:
  void run();

  LoopbackListener listener_{16};
  int wakeFd_ = -1;  ///< wakes the server's thread to stop
  mutable std::mutex mutex_;
  std::vector<std::string> connections_;
  std::thread thread_;
};

}  // namespace platform::testing
