// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/Clock.h"

namespace platform::server {

/// How long a connection may take and how much of a request head it may send.
struct ServerLimits {
  /// Worker threads; each serves one connection at a time.
  std::size_t workers = defaultWorkerCount();
  /// The whole request head (request line and header fields), from its first byte; TLS handshakes too.
  Seconds headTimeout{5};
  /// Each wait for more of a body, and for the peer to take more of an answer.
  Seconds ioTimeout{5};
  /// Wait for the next request on a kept-alive connection. A kept-alive connection that is idle
  /// while other connections wait for a worker is closed at once.
  Seconds idleTimeout{5};
  std::size_t requestsPerConnection = 100;
  /// Beyond either, the request is answered 431 and its connection closed.
  std::size_t maxHeaderFields = 100;
  std::size_t maxHeadBytes = 64 * 1024;

  /// Connections mostly wait on their peers, so a few per core.
  static std::size_t defaultWorkerCount();
};

/// An HTTP (or HTTPS) server of the HTTP library on a loopback address, for the demo server and the
/// tests' fake server. The library parses, routes and writes; connections are served by this
/// class's own loop, which holds the limits above (the library's compiled-in reading has none for
/// the number of header fields), sets TCP_NODELAY on every connection, and ends idle kept-alive
/// connections when it stops.
///
/// Register handlers on `http()` before `start()`, the pre-routing handler through
/// `setPreRoutingHandler` (requests whose head was refused are answered before it).
class LoopbackHttpServer {
 public:
  /// Plain HTTP.
  explicit LoopbackHttpServer(ServerLimits limits = {});
  /// HTTPS with a certificate and private key from PEM files.
  LoopbackHttpServer(const std::string& certificateFile, const std::string& privateKeyFile, ServerLimits limits = {});
  /// HTTPS with a certificate and private key in memory (not taken over).
  LoopbackHttpServer(X509* certificate, EVP_PKEY* privateKey, ServerLimits limits = {});
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  /// False when the TLS certificate or key could not be used.
  bool valid() const;
  bool tls() const { return tls_; }
  httplib::Server& http() { return *http_; }
  void setPreRoutingHandler(httplib::Server::HandlerWithResponse handler);

  /// Binds `host`:`port` (0: the system chooses), serves on a background thread and returns once
  /// the server accepts connections. Throws std::runtime_error naming the address when it cannot
  /// bind, and when listening has not begun within `deadline`. A stopped server does not start again.
  int start(const std::string& host = "127.0.0.1", int port = 0, Seconds deadline = Seconds(10));
  /// Stops accepting, ends idle and unfinished connections and waits for running handlers (an
  /// answer being written still goes out). Safe to call twice and before `start()`.
  void stop();

  int port() const { return port_; }
  const ServerLimits& limits() const { return limits_; }

  class Connections;

 private:
  ServerLimits limits_;
  bool tls_ = false;
  std::unique_ptr<Connections> connections_;
  std::function<int()> listeningSocket_;
  std::unique_ptr<httplib::Server> http_;
  httplib::Server::HandlerWithResponse preRouting_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool listening_ = false;
  bool finished_ = false;
};

}  // namespace platform::server
