// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/olderclient/URLConnection.h"
#include "app/support/UserLifetime.h"
#include "kit/core/AnswerBounds.h"

namespace brenvold {

class OlderClientSession;

/// The base of the older request handlers. A handler belongs to the session it is made for (a
/// signed-in user's): it builds its requests in the one fixed way (`requestWithUrlString`) with that
/// session's server and preparation, starts them for that user, judges each answer through the
/// session's response check (`answerSucceeded`) and hands its model, or none on any failure, to its
/// own delegate or completion. Once the user has left, the handler builds and sends nothing, and its
/// running request is cancelled (see `URLConnection`): an answer reaches nobody.
/// Handlers live in shared pointers: the running connection holds its handler until the request
/// ends. Main thread only.
class URLConnectionHandler : public URLConnectionDelegate, public std::enable_shared_from_this<URLConnectionHandler> {
 public:
  /// A new handler of the given class for `session`.
  template <class Handler>
  static std::shared_ptr<Handler> handler(const std::shared_ptr<OlderClientSession>& session) {
    return std::make_shared<Handler>(session);
  }

  /// A handler for `session`'s user.
  explicit URLConnectionHandler(const std::shared_ptr<OlderClientSession>& session);
  ~URLConnectionHandler() override;

  /// GET request for the URL text: reload ignoring cached data, the handler's timeout, the
  /// session's request preparation (device headers, user agent), "Accept" JSON. None when the
  /// text is no URL or the user has left.
  std::optional<platform::URLRequest> requestWithUrlString(const std::string& urlString) const;
  /// `requestWithUrlString` for the session's server URL + the API prefix + `path` (outside text in
  /// it percent-encoded); none without a server or once the user has left.
  std::optional<platform::URLRequest> apiRequest(std::string_view path) const;
  /// The session's server URL + the API prefix + `path` (see `OlderRequest::apiUrl`); `path` alone
  /// once the user has left.
  std::string apiUrl(std::string_view path) const;
  /// The session's server URL + `path`; `path` alone once the user has left.
  std::string serverUrl(std::string_view path) const;
  /// Starts the request, bounded as `answerBounds` says, with this handler as delegate; none (and
  /// nothing started) while a request of this handler runs.
  std::shared_ptr<URLConnection> connectionWithRequest(platform::URLRequest request);
  void cancelURLConnection();

  const std::shared_ptr<URLConnection>& urlConnection() const { return urlConnection_; }
  bool isBusy() const { return urlConnection_ != nullptr; }
  /// The session's connection timeout in seconds, read now, or the one fixed at creation; the
  /// default (`OlderClientSession::kDefaultConnectionTimeout`) once the user has left.
  float connectionTimeout() const;
  /// The session the handler was made for, while its user has not left; none after.
  std::shared_ptr<OlderClientSession> session() const;

  /// Follows the redirect and logs it.
  std::optional<platform::URLRequest> willSendRequest(URLConnection& connection, platform::URLRequest request,
                                                      const platform::HTTPURLResponse& redirectResponse) override;

 protected:
  /// For the handlers that take the timeout once, when they are made.
  void fixConnectionTimeout();
  /// The session's judgement of a complete answer.
  bool answerSucceeded(const URLConnection& connection, bool logout = false) const;
  /// Drops the connection without cancelling it (it has ended).
  void dropConnection() { urlConnection_.reset(); }
  /// Used in the redirect log line.
  virtual std::string_view logName() const { return ""; }
  /// What the handler's answers may hold: one record, unless a handler says otherwise.
  virtual brenvoldkit::AnswerBounds answerBounds() const { return brenvoldkit::kRecordAnswer; }

 private:
  // Held weakly: the session holds its handlers.
  std::weak_ptr<OlderClientSession> session_;
  UserLifetime::Token forUser_;
  std::shared_ptr<URLConnection> urlConnection_;
  std::optional<float> fixedTimeout_;
};

/// Cancels the handler's request (its answer then reaches nobody) and drops the handler: a running
/// connection keeps its handler, and the handler its delegate, until the request ends.
template <class Handler>
void cancelAndDrop(std::shared_ptr<Handler>& handler) {
  if (handler) handler->cancelURLConnection();
  handler.reset();
}

/// The application's language code as the older requests send it ("de").
std::string applicationLocale();

/// The log lines of the older handlers, with secrets masked: header values of cookies,
/// authorization and the device key, and secret members of JSON bodies.
namespace OlderRequestLog {

/// "### <name>willSendRequest:" with the new URL and the redirect answer's header fields.
void redirect(std::string_view name, const platform::URLRequest& request,
              const platform::HTTPURLResponse& redirectResponse);
/// The banner of a passing answer: status, URL, header fields and body (indented JSON when it
/// parses). `spaced` puts a blank before "connectionDidFinishLoading".
void success(URLConnection& connection, bool spaced = true);
/// "### FAILED" with status, URL, header fields and body.
void failure(URLConnection& connection);
/// `label` followed by a JSON body, indented.
void jsonBody(std::string_view label, const platform::Data& json);
/// "### FAILED" with the connection error.
void connectionFailure(const platform::NetworkError& error);

}  // namespace OlderRequestLog

}  // namespace brenvold
