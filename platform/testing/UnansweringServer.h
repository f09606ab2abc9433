// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/testing/LoopbackListener.h"

namespace platform::testing {

/// An HTTP/1.1 server on 127.0.0.1 (a port the system chooses) that keeps its connections open and
/// counts the requests it receives. A request that `closes` picks (called on the server's thread
/// with its method, its path and how many requests came over its connection before it) gets no
/// answer: its connection is closed at once, as by a server that went down after it took the
/// request, perhaps after it carried it out. The others are answered 200 "ok"; the first
/// `gathered` of them only once all of them are in, so that as many loads started at once each
/// come over a connection of their own and leave it open in the client's cache.
class UnansweringServer {
 public:
  using Closes = std::function<bool(std::string_view method, std::string_view path, std::size_t earlier)>;

  UnansweringServer(std::size_t gathered, Closes closes);
  ~UnansweringServer();
  UnansweringServer(const UnansweringServer&) = delete;
  UnansweringServer& operator=(const UnansweringServer&) = delete;

  /// "http://127.0.0.1:<port>" + `path`.
  std::string url(std::string_view path) const;
  /// The requests received with this method and path (whole, body and all), answered or not.
  std::size_t count(std::string_view method, std::string_view path) const;
  /// The connections accepted so far (a client's connections are accepted in the order it opened them).
  std::size_t connections() const;

 private:
  struct Connection;
  void run();
  /// Takes the requests complete in `c`'s bytes; false when it closed the connection.
  bool takeRequests(Connection& c);

  LoopbackListener listener_{64};
  int wakeFd_ = -1;  ///< wakes the server's thread to stop
  std::size_t gathered_;
  Closes closes_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> received_;  // method, path
  std::size_t accepted_ = 0;
  // The server's thread only: the connections whose answers wait for the gathered ones.
  std::vector<int> held_;
  bool gatheredAll_ = false;
  std::thread thread_;
};

}  // namespace platform::testing
