// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLRequest.h"

namespace platform {

class URLConnection;

/// Hears one URL connection, on the run loop it was started on, in this order: any number of
/// `willSendRequest` (redirects), `didReceiveResponse`, `didReceiveData` chunks, then exactly one
/// of `didFinishLoading` or `didFailWithError`.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;
  /// A redirect to `request` was answered with `redirectResponse`. Answer the request to send
  /// next, or no value to refuse: the redirect answer itself then arrives as the response.
  virtual std::optional<URLRequest> willSendRequest(URLConnection& connection, URLRequest request,
                                                    const HTTPURLResponse& redirectResponse) {
    (void)connection;
    (void)redirectResponse;
    return request;
  }
  virtual void didReceiveResponse(URLConnection& connection, const HTTPURLResponse& response) {
    (void)connection;
    (void)response;
  }
  virtual void didReceiveData(URLConnection& connection, const Data& data) {
    (void)connection;
    (void)data;
  }
  virtual void didFinishLoading(URLConnection& connection) { (void)connection; }
  virtual void didFailWithError(URLConnection& connection, const NetworkError& error) {
    (void)connection;
    (void)error;
  }
};

/// The older, delegate-based HTTP client: loads one request and tells its delegate, on the run
/// loop of the thread that started it (`RunLoop::current()`, else the main loop). It keeps itself
/// and its delegate alive until the load ends. Started on the main loop, the load runs on its
/// thread as well (see URLSession). Cookies go through the shared cookie store; the transport
/// rules are those of the URL session. An answer body longer than the connection's
/// maximum fails it with `dataLengthExceedsMaximum` (a download's file is then removed).
class URLConnection : public std::enable_shared_from_this<URLConnection> {
 public:
  /// The maximum of a connection whose body goes to its delegate (as the URL session's default).
  static constexpr std::uint64_t kDefaultMaximumResponseBytes = 64ull * 1024 * 1024;
  /// The maximum of a download, which goes to a file.
  static constexpr std::uint64_t kDefaultMaximumDownloadBytes = 4ull * 1024 * 1024 * 1024;

  struct Response {
    std::optional<Data> data;  // present (maybe empty) for every HTTP answer
    std::optional<HTTPURLResponse> response;
    std::optional<NetworkError> error;
  };

  /// A connection that starts at once unless `startImmediately` is false.
  static std::shared_ptr<URLConnection> create(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate,
                                               bool startImmediately = true);
  /// Download mode, started at once: the target and "<filePath>.tmp" are removed, the body goes
  /// to the ".tmp" file (the data chunks are still told), and at the end the file is moved to
  /// `filePath` when the status is 200 and removed otherwise.
  static std::shared_ptr<URLConnection> createDownload(URLRequest request,
                                                       std::shared_ptr<URLConnectionDelegate> delegate,
                                                       std::string filePath,
                                                       std::uint64_t maximumBytes = kDefaultMaximumDownloadBytes);

  /// Loads `request`, waiting for the answer; redirects are followed. Not on the main loop's thread
  /// in the application (it blocks it).
  static Response sendSynchronousRequest(const URLRequest& request);

  ~URLConnection();
  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

  /// Starts loading on the current thread's run loop; does nothing once started.
  void start();
  /// The largest body taken; set it before `start()`.
  void setMaximumResponseBytes(std::uint64_t bytes) { maximumBytes_ = bytes; }
  std::uint64_t maximumResponseBytes() const { return maximumBytes_; }
  /// Stops loading; the delegate hears nothing more and is let go.
  void cancel();

  const URLRequest& originalRequest() const { return originalRequest_; }
  /// The request last sent (after redirects).
  URLRequest currentRequest() const;
  const std::optional<std::string>& downloadPath() const { return filePath_; }
  std::optional<std::string> temporaryDownloadPath() const;

 private:
  class Observer;
  URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate);
  void fail(const NetworkError& error);
  void endDownload(bool success, int status);

  URLRequest originalRequest_;
  mutable std::mutex mutex_;
  URLRequest currentRequest_;
  std::shared_ptr<URLConnectionDelegate> delegate_;  // loop thread only
  std::optional<std::string> filePath_;
  std::FILE* file_ = nullptr;  // loop thread only
  RunLoop* loop_ = nullptr;
  std::uint64_t loadId_ = 0;
  int status_ = 0;  // loop thread only
  std::uint64_t maximumBytes_ = kDefaultMaximumResponseBytes;
  std::atomic<bool> started_{false};
  std::atomic<bool> cancelled_{false};
};

}  // namespace platform
