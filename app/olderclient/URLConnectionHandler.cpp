// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/URLConnectionHandler.h"

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/support/DeviceUtility.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {
namespace {

constexpr std::string_view kLogCategory = "http";

// Each value goes through the redaction before it joins the text. Without fields the result is
// "{", a line break and "}", the same as `answerHeaders` gives without an answer.
std::string headerText(const platform::HTTPHeaderFields& fields) {
  std::string text = "{";
  for (const auto& [name, value] : fields.fields()) {
    text += "\n    \"" + name + "\" = \"" + platform::LogRedaction::redactHeaderValue(name, value) + "\";";
  }
  return text + "\n}";
}

// Takes the connection as non-const because `responseString()` works out and keeps the text on
// first use.
std::string bodyText(URLConnection& connection) {
  const auto& text = connection.responseString();
  if (!text) return "";
  return platform::LogRedaction::redactJsonBody(*text, 2);
}

// After a redirect the answer's URL can differ from the one asked for, so the request's URL serves
// only when no answer came.
std::string answerUrl(URLConnection& connection) {
  const auto& response = connection.response();
  return response ? response->url().absoluteString() : connection.request().url().absoluteString();
}

std::string answerHeaders(URLConnection& connection) {
  const auto& response = connection.response();
  return response ? headerText(response->allHeaderFields()) : "{\n}";
}

// The order must match the four "%@" in the format of `OlderRequestLog::success`: status, URL,
// header fields, body.
std::vector<std::string> answerParts(URLConnection& connection) {
  return {std::to_string(connection.statusCode()), answerUrl(connection), answerHeaders(connection),
          bodyText(connection)};
}

}  // namespace

// Without a session the token is an empty one and `session()` finds nothing, so no request is
// built.
URLConnectionHandler::URLConnectionHandler(const std::shared_ptr<OlderClientSession>& session)
    : session_(session), forUser_(session ? session->token() : UserLifetime::Token()) {}

// A loading connection holds this handler as its delegate, so the destructor runs only after that
// hold is gone.
URLConnectionHandler::~URLConnectionHandler() {
  if (urlConnection_) urlConnection_->cancel();
}

// Needs both: the user still current and the session still alive. The other methods go through
// here, so they share this one rule.
std::shared_ptr<OlderClientSession> URLConnectionHandler::session() const {
  return forUser_.current() ? session_.lock() : nullptr;
}

float URLConnectionHandler::connectionTimeout() const {
  // A fixed timeout wins, even after the user has left.
  if (fixedTimeout_) return *fixedTimeout_;
  const auto current = session();
  return static_cast<float>(current ? current->connectionTimeout() : OlderClientSession::kDefaultConnectionTimeout);
}

// Takes the value of this moment. A second call reads the fixed value back and changes nothing.
void URLConnectionHandler::fixConnectionTimeout() { fixedTimeout_ = connectionTimeout(); }

std::optional<platform::URLRequest> URLConnectionHandler::requestWithUrlString(const std::string& urlString) const {
  platform::RunLoop::assertMainThread();
  const auto current = session();
  auto url = platform::URL::fromString(urlString);
  if (!current || !url) return std::nullopt;
  return OlderRequest::prepared(std::move(*url), platform::Seconds(connectionTimeout()), *current);
}

std::optional<platform::URLRequest> URLConnectionHandler::apiRequest(std::string_view path) const {
  const auto current = session();
  // The missing server is caught here, because `requestWithUrlString` sees only the finished text
  // and cannot tell that its server part is absent.
  if (!current || !current->serverUrl()) return std::nullopt;
  return requestWithUrlString(apiUrl(path));
}

std::string URLConnectionHandler::apiUrl(std::string_view path) const {
  const auto current = session();
  return current ? OlderRequest::apiUrl(*current, path) : std::string(path);
}

std::string URLConnectionHandler::serverUrl(std::string_view path) const {
  const auto current = session();
  return current ? OlderRequest::serverUrl(*current, path) : std::string(path);
}

// An ended connection also counts as running until the handler lets it go with `dropConnection()`
// or `cancelURLConnection()`; until then every new request gets none.
std::shared_ptr<URLConnection> URLConnectionHandler::connectionWithRequest(platform::URLRequest request) {
  platform::RunLoop::assertMainThread();
  // Nothing more is asked for a user who has left.
  if (urlConnection_ || !forUser_.current()) return nullptr;
  // Applied while the request is still held here, since the next line moves it into the
  // connection.
  brenvoldkit::boundAnswer(request, answerBounds());
  // `shared_from_this()` needs a handler already owned by a shared pointer, so no request can be
  // started from a handler's constructor.
  auto connection = URLConnection::create(std::move(request), shared_from_this(), forUser_, /*startImmediately=*/false);
  connection->start();
  // `isBusy()` becomes true only here, after `start()` has returned.
  urlConnection_ = std::move(connection);
  return urlConnection_;
}

void URLConnectionHandler::cancelURLConnection() {
  platform::RunLoop::assertMainThread();
  // The member is emptied before the cancel, so the handler is free for a new request, and the
  // local pointer keeps the connection alive until `cancel()` returns.
  if (auto connection = std::move(urlConnection_)) connection->cancel();
}

std::optional<platform::URLRequest> URLConnectionHandler::willSendRequest(URLConnection&, platform::URLRequest request,
                                                                          const platform::HTTPURLResponse& redirect) {
  // Only logged: the request goes back unchanged, and returning it is what makes the connection
  // follow the redirect.
  OlderRequestLog::redirect(logName(), request, redirect);
  return request;
}

// Once the user has left this is false without asking the session, so a late answer counts as
// failed.
bool URLConnectionHandler::answerSucceeded(const URLConnection& connection, bool logout) const {
  const auto current = session();
  return current && current->checkResponse(connection, logout);
}

std::string applicationLocale() { return DeviceUtility::currentLocale().value_or("en"); }

namespace OlderRequestLog {

void redirect(std::string_view name, const platform::URLRequest& request,
              const platform::HTTPURLResponse& redirectResponse) {
  // The text is built in a function, so the work of formatting and masking is done only when the
  // debug log writes.
  platform::Log::debug(kLogCategory, [&] {
    // A name "Faq" gives "### Faq.willSendRequest:", an empty one no dot. The name becomes part of
    // the format, so it must not contain "%@".
    std::string prefix = name.empty() ? "" : std::string(name) + ".";
    return stringWithFormat("### " + prefix + "willSendRequest:\nURL: %@\nResponseHeader: %@\n",
                            {request.url().absoluteString(), headerText(redirectResponse.allHeaderFields())});
  });
}

void success(URLConnection& connection, bool spaced) {
  platform::Log::debug(kLogCategory, [&] {
    std::string format = "#############################################\n";
    format += spaced ? " " : "";
    format += "connectionDidFinishLoading: HTTPStatus: %@\n%@\n%@\n%@\n\n";
    // `answerParts` fills the four placeholders in order; a change to the format needs the same
    // change there.
    return stringWithFormat(format, answerParts(connection));
  });
}

void failure(URLConnection& connection) {
  // One line for the log; the answer's header fields and body only for the debug log (and only
  // read when it writes: the body's redaction parses it).
  platform::Log::error(kLogCategory, "### FAILED: connectionDidFinishLoading: HTTPStatus: " +
                                         std::to_string(connection.statusCode()) + " " + answerUrl(connection));
  platform::Log::debug(kLogCategory, [&] {
    return stringWithFormat("### FAILED answer:\n%@\n%@\n", {answerHeaders(connection), bodyText(connection)});
  });
}

void jsonBody(std::string_view label, const platform::Data& json) {
  platform::Log::debug(kLogCategory, [&] {
    return std::string(label) + platform::LogRedaction::redactJsonBody(platform::stringFromData(json), 2);
  });
}

// Takes the error alone, since a load can fail before there is any answer to show.
void connectionFailure(const platform::NetworkError& error) {
  platform::Log::error(kLogCategory, "### FAILED: didFailWithError: " + error.localizedDescription());
}

}  // namespace OlderRequestLog
}  // namespace brenvold
