// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"

namespace platform::server {

/// How long a connection may take and how much of a request head it may send.
struct ServerLimits {
  /// Worker threads; each runs one request at a time, from its complete head and body to its answer.
  /// A worker whose peer is slow to take the answer has another stand in for it while it waits.
  std::size_t workers = defaultWorkerCount();
  /// The whole request head (request line and header fields), from its first byte; TLS handshakes
  /// too. A head unfinished by then is answered 408.
  Seconds headTimeout{5};
  /// The whole request body, from the end of its head. A body unfinished by then is answered 408.
  Seconds bodyTimeout{10};
  /// Each wait for the peer to take more of an answer.
  Seconds ioTimeout{5};
  /// Wait for the first request, and for the next one on a kept-alive connection.
  Seconds idleTimeout{5};
  /// After an answer, its worker waits this long for the next request on the connection, unless
  /// other connections wait for a worker; then the connection waits without a worker.
  Seconds lingerForNextRequest{0.002};
  std::size_t requestsPerConnection = 100;
  /// Beyond any, the request is answered 431 (414 for a request line beyond the head's bytes) and
  /// its connection closed.
  std::size_t maxHeaderFields = 100;
  std::size_t maxHeadBytes = 64 * 1024;
  /// One header field line, with its line end: the HTTP library reads no longer one.
  static constexpr std::size_t maxHeaderFieldBytes = 8 * 1024;
  /// Open connections; one more is answered 503 and closed.
  std::size_t maxConnections = 4096;
  /// Connections whose peers are slow to take their answers, each holding a thread while it waits
  /// (up to `ioTimeout` for each part taken). One more closes the one whose peer has gone longest
  /// without taking any.
  std::size_t maxSlowPeers = 64;
  /// The request bodies that all connections hold at once, from the end of their heads until their
  /// requests are answered (a body's declared length counts from its head on). A body beyond what is
  /// left is answered 503 (413 when it is beyond the whole amount) and its connection closed.
  std::uint64_t maxBufferedBodyBytes = std::uint64_t{64} << 20;

  /// A few per core: handlers may wait (on a lock, on injected latency).
  static std::size_t defaultWorkerCount();
};

/// An HTTP (or HTTPS) server of the HTTP library on a loopback address, for the demo server and the
/// tests' fake server. The library parses, routes and writes; connections are served by this
/// class's own loop: one thread accepts, does TLS handshakes, waits on idle kept-alive
/// connections and reads requests, heads and bodies, holding the limits above (the library's
/// compiled-in reading has none for the number of header fields); a worker thread takes a
/// connection only once its request is complete, and gives it back after the answer (and a
/// moment's wait for a next request sent at once). So clients that send slowly, or keep their
/// connections idle, hold no worker, and no connection is closed to make room. A client slow to
/// take its answer holds a thread of its own, not one of the workers: a worker whose peer takes
/// nothing for a moment (20 ms; none while other connections wait for a worker) has a new worker
/// stand in for it until the answer is written, and the surplus ends afterwards. Of such clients
/// `maxSlowPeers` are kept: beyond them the one that has gone longest without taking any of its
/// answer is closed (reset, what it did not take dropped), and its worker stands in instead, so
/// that they hold no more threads than that. TCP_NODELAY is set on every connection, and the system buffers about
/// 256 KB of an answer that its peer has not read. Answered at once and their
/// connections closed: 400 for a head whose lines do not end with CRLF, that holds a NUL or a field
/// line that is no name and colon, whose request line is not a method, a target without spaces or
/// control characters and HTTP/1.0 or HTTP/1.1 with one space between them, that names no host
/// (HTTP/1.1), two hosts or one that is no host and port (an empty one, or a port outside 1-65535),
/// or that frames its body ambiguously
/// (Content-Length with Transfer-Encoding, differing or malformed Content-Length values, a
/// Transfer-Encoding other than chunked or in an HTTP/1.0 request); 413 for a body (as sent, chunk
/// framing included) beyond the library's payload limit; 503 for a body beyond what is left of the
/// bodies all connections may hold.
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

  /// Binds `host`:`port` (0: the system chooses) and serves on background threads; the server
  /// accepts connections when it returns. Throws std::runtime_error naming the address when it
  /// cannot bind. A stopped server does not start again.
  int start(const std::string& host = "127.0.0.1", int port = 0);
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
  std::unique_ptr<httplib::Server> http_;
  httplib::Server::HandlerWithResponse preRouting_;
  int port_ = -1;
  bool started_ = false;
};

}  // namespace platform::server
