// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/support/UserLifetime.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"

namespace brenvold {

class URLConnection;

/// Hears the events of an older-client connection. Every member has a default: a delegate
/// overrides only what it wants to hear. Redirects are followed unless `willSendRequest` answers
/// none, in which case the redirect answer itself arrives as the response.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;
  virtual std::optional<platform::URLRequest> willSendRequest(URLConnection& connection, platform::URLRequest request,
                                                              const platform::HTTPURLResponse& redirectResponse) {
    (void)connection;
    (void)redirectResponse;
    return request;
  }
  virtual void didReceiveResponse(URLConnection& connection, const platform::HTTPURLResponse& response) {
    (void)connection;
    (void)response;
  }
  virtual void didReceiveData(URLConnection& connection, const platform::Data& data) {
    (void)connection;
    (void)data;
  }
  virtual void connectionDidFinishLoading(URLConnection& connection) { (void)connection; }
  virtual void didFailWithError(URLConnection& connection, const platform::NetworkError& error) {
    (void)connection;
    (void)error;
  }
};

/// One request of the older HTTP client: buffers the answer (or, in download mode, writes it to
/// "<filename>.tmp" and moves it to `filename` on status 200) and tells its delegate. It holds the
/// delegate strongly until the load ends or is cancelled, and keeps itself alive while loading. A
/// request made for a user (`forUser`) is cancelled when that user leaves: the connection closes and
/// the delegate hears nothing more.
/// Callbacks arrive on the run loop of the thread that started it (the main loop in the
/// application). Nothing of its answers goes into a response cache.
class URLConnection : public std::enable_shared_from_this<URLConnection> {
 public:
  /// Starts at once unless `startImmediately` is false (then `start()` later).
  static std::shared_ptr<URLConnection> create(platform::URLRequest request,
                                               std::shared_ptr<URLConnectionDelegate> delegate,
                                               UserLifetime::Token forUser = {}, bool startImmediately = true);
  /// Download mode, started at once: any file at `filename` and at the temporary path is removed
  /// first; a non-200 answer or a failure leaves neither.
  static std::shared_ptr<URLConnection> createDownload(platform::URLRequest request,
                                                       std::shared_ptr<URLConnectionDelegate> delegate,
                                                       std::string filename);
  ~URLConnection();
  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

  void start();
  /// The largest body taken (as the platform connection's, whose default applies otherwise): a
  /// longer one fails the load with `dataLengthExceedsMaximum` as soon as it passes the bound, or
  /// as soon as its "Content-Length" announces it. Set it before `start()`; downloads keep their
  /// own maximum.
  void setMaximumResponseBytes(std::uint64_t bytes) { maximumBytes_ = bytes; }
  /// Stops the load; the delegate hears nothing more and is let go.
  void cancel();

  const platform::URLRequest& request() const { return request_; }
  /// The buffered body; none before the first data and in download mode.
  const std::optional<platform::Data>& responseData() const { return responseData_; }
  /// Moves the buffered body out (empty when none), so that it is not copied.
  platform::Data takeResponseData();
  /// The body as text (UTF-8, else Latin-1), worked out once; none for an empty body.
  const std::optional<std::string>& responseString();
  /// The same text as a view: of the buffered body itself where it is UTF-8 (a large body is not
  /// copied), else of `responseString()`. Valid until the body is taken or the connection ends.
  std::optional<std::string_view> responseText();
  const std::optional<platform::HTTPURLResponse>& response() const { return response_; }
  const std::optional<platform::NetworkError>& error() const { return error_; }
  const std::optional<std::string>& key() const { return key_; }
  void setKey(std::optional<std::string> key) { key_ = std::move(key); }
  const std::optional<std::string>& filename() const { return filename_; }
  std::optional<std::string> tmpFilename() const;
  /// Body bytes received so far, in both modes.
  std::int32_t dataLength() const { return dataLength_; }
  /// The answer's HTTP status; 0 before an answer.
  std::int64_t statusCode() const { return response_ ? response_->statusCode() : 0; }
  /// The integer value of "Content-Length"; 0 when absent.
  std::int64_t contentLength() const;

 private:
  class Events;
  URLConnection(platform::URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate,
                UserLifetime::Token forUser);

  platform::URLRequest request_;
  UserLifetime::Token forUser_;
  /// Cancels the load when the user leaves; dropped when it ends.
  UserLifetime::Registration stopOnEnd_;
  std::shared_ptr<URLConnectionDelegate> delegate_;
  std::shared_ptr<platform::URLConnection> connection_;
  std::optional<platform::Data> responseData_;
  std::optional<std::optional<std::string>> responseString_;
  std::optional<platform::HTTPURLResponse> response_;
  std::optional<platform::NetworkError> error_;
  std::optional<std::string> key_;
  std::optional<std::string> filename_;
  std::int32_t dataLength_ = 0;
  std::uint64_t maximumBytes_ = platform::URLConnection::kDefaultMaximumResponseBytes;
};

/// Latin-1 bytes as UTF-8 text.
std::string latin1ToUtf8(std::string_view bytes);

}  // namespace brenvold
