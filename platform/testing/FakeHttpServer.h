// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/HTTPHeaderFields.h"
#include "platform/testing/TestCertificates.h"

namespace platform::server {
class LoopbackHttpServer;
}

namespace platform::testing {

/// One request as the fake server received it.
struct RecordedRequest {
  std::string method;
  /// Decoded path, without the query.
  std::string path;
  /// The query as sent (still encoded); empty when none.
  std::string query;
  HTTPHeaderFields headers;
  std::string body;
  /// The client's port: requests with the same port came over the same connection.
  int remotePort = 0;

  std::optional<std::string> header(std::string_view name) const { return headers.value(name); }
};

/// A scripted answer.
struct FakeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType = "application/json";
  /// Waited (in the server's thread) before answering.
  Seconds delay{0};
  /// Sends the head and the first `dropAfter` bytes of the body, then closes the connection.
  bool dropConnection = false;
  std::size_t dropAfter = 0;
  /// Sends the body in chunks of 16 KiB, without a "Content-Length".
  bool chunked = false;

  static FakeResponse json(std::string body, int status = 200) { return {status, {}, std::move(body)}; }
  static FakeResponse redirect(std::string location, int status = 302) {
    return {status, {{"Location", std::move(location)}}, "", "text/plain"};
  }
};

/// An HTTP (or HTTPS) server on 127.0.0.1 with a port the system chooses, answering each
/// (method, path) with a scripted answer (404 when none) and recording every request. All
/// operations are safe from the test thread while requests run.
class FakeHttpServer {
 public:
  using Handler = std::function<FakeResponse(const RecordedRequest&)>;

  struct Options {
    /// https with this server certificate; plain http without.
    std::optional<TestCertificate> certificate;
    /// Keeps connections open between requests (for as many requests as the client sends); off,
    /// each answer closes its connection.
    bool keepAlive = false;
    /// Connections served at once; 0: the loopback server's default (a few per core).
    std::size_t workerThreads = 0;
  };

  /// Plain http.
  FakeHttpServer() : FakeHttpServer(Options{}) {}
  /// https with the given server certificate.
  explicit FakeHttpServer(const TestCertificate& certificate) : FakeHttpServer(Options{certificate, false}) {}
  explicit FakeHttpServer(const Options& options);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return port_; }
  /// "http://127.0.0.1:<port>" (or https).
  std::string baseUrl() const;
  /// `baseUrl()` + `path`.
  std::string url(std::string_view path) const { return baseUrl() + std::string(path); }

  void route(const std::string& method, const std::string& path, FakeResponse response);
  void route(const std::string& method, const std::string& path, Handler handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  /// How many connections the recorded requests came over.
  std::size_t connectionCount() const;
  void clearRequests();

  /// Stops answering (waits for running handlers, not for idle connections); also done by the
  /// destructor.
  void stop();

 private:
  void start();
  FakeResponse answer(const RecordedRequest& request);

  std::unique_ptr<server::LoopbackHttpServer> server_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace platform::testing
