// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/DefaultBrenvoldLoginHandler.h"

#include <cctype>

#include "app/olderclient/OlderAnswerStatus.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {
namespace {

// A "," starts another cookie when a name and "=" follow before any ";" — not so inside an
// expiry date such as "Wed, 21 Oct 2026 07:28:00 GMT".
bool startsCookie(std::string_view rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Finds the end of a possible name. No "=" at all, or one with nothing before it, cannot start a
  // cookie.
  auto equals = rest.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  // After the comma of an expiry date, the next "=" usually belongs to a later attribute such as
  // Path, so the text before it contains spaces and a ";" and is refused. In "a=1, b=2" the text
  // is just "b", which is accepted.
  for (char c : rest.substr(0, equals)) {
    if (c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Undoes the joining of several Set-Cookie lines into one value. For "a=1, b=2" the comma at index
// 3 closes "a=1" and moves start to 4; the rest, " b=2", is added after the loop and then loses
// its leading space. The result has at least one line, even for empty input.
std::vector<std::string> splitSetCookie(std::string_view joined) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == ',' && startsCookie(joined.substr(i + 1))) {
      lines.emplace_back(joined.substr(start, i - start));
      start = i + 1;
    }
  }
  lines.emplace_back(joined.substr(start));
  for (auto& line : lines) {
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
  }
  return lines;
}

}  // namespace

std::vector<platform::HTTPCookie> cookiesWithResponseHeaderFields(const platform::HTTPHeaderFields& fields,
                                                                  const platform::URL& url) {
  std::vector<platform::HTTPCookie> cookies;
  auto joined = fields.value("Set-Cookie");
  if (!joined) return cookies;
  // The time is read once, so all cookies of an answer are judged against the same moment.
  auto now = platform::RunLoop::main().clock()->wallNow();
  for (const auto& line : splitSetCookie(*joined)) {
    // A line that does not parse is skipped and the others are kept, in their order.
    if (auto cookie = platform::HTTPCookie::fromSetCookie(line, url, now)) cookies.push_back(*cookie);
  }
  return cookies;
}

// Starts a login and returns whether a connection was made; the outcome comes later, through
// connectionDidFinishLoading or didFailWithError and from there to the delegate. A false return
// means that no such callback follows from this call.
bool DefaultBrenvoldLoginHandler::loginWithUser(const std::optional<std::string>& user,
                                                const std::optional<std::string>& password,
                                                const std::optional<std::string>& serverUrl,
                                                const std::optional<std::string>& termsType,
                                                std::optional<std::int64_t> termsVersion) {
  // Checked before anything is changed, so a second call leaves the user, password and cookies of
  // the running login as they are.
  if (isBusy()) return false;
  loginFailed_ = false;
  serverUrl_ = serverUrl;
  user_ = user;
  password_ = password;
  cookies_.reset();
  // Removes the cookies of an earlier session, so that they do not go out with the new login.
  platform::HTTPCookieStorage::shared().deleteAllCookies();

  std::string locale = platform::Locale::current().identifier();
  if (locale.empty()) locale = "en_US";
  auto request = requestWithUrlString(
      serverUrl.value_or("") + "/vizaz/security/rest/auth/login?locale=" + platform::percentEncodeQueryValue(locale));
  const auto current = session();
  // By now the stored user and cookies have already been replaced, so a false from here on does
  // not bring the earlier state back.
  if (!request || !current) return false;
  auto login = current->createLoginObject(user, password, termsType, termsVersion);
  URLRequestUserAgent::setJsonBody(*request, login.loginObjectDictionary(), "POST");
  return connectionWithRequest(*request) != nullptr;
}

void DefaultBrenvoldLoginHandler::connectionDidFinishLoading(URLConnection& connection) {
  // Takes a share in the connection before dropConnection() lets go of it, because it is still
  // read below and handed to the delegate.
  auto answer = connection.shared_from_this();
  dropConnection();
  cookies_.reset();
  OlderRequestLog::success(connection, false);
  auto delegate = this->delegate();
  // A good status is not enough: without a response, or with one that yields no cookie, control
  // falls through to the failure at the end.
  if (answerSucceeds(OlderAnswerKind::login, connection.statusCode()) && connection.response()) {
    auto cookies =
        cookiesWithResponseHeaderFields(connection.response()->allHeaderFields(), connection.response()->url());
    if (!cookies.empty()) {
      // The handler keeps its own copy, so the cookies stay available here even when the shared
      // storage is emptied just below.
      cookies_ = std::move(cookies);
      loginFailed_ = false;
      // An enrolled device authenticates its later requests with the device headers.
      if (const auto current = session(); current && current->isEnrolled())
        platform::HTTPCookieStorage::shared().deleteAllCookies();
      if (delegate) delegate->loginSucceded();
      return;
    }
  }
  errorMessage_ = localizedStringForKey("User auth failed");
  loginFailed_ = true;
  if (delegate) delegate->loginFailedWithResponse(answer);
}

void DefaultBrenvoldLoginHandler::didFailWithError(URLConnection&, const platform::NetworkError& error) {
  platform::Log::error("http", "didFailWithError: " + error.localizedDescription());
  dropConnection();
  errorMessage_ = localizedStringForKey("Connection failed");
  cookies_.reset();
  loginFailed_ = true;
  // A null answer tells the delegate that the connection failed, whereas a refused login passes on
  // the connection with the server's reply.
  if (auto delegate = this->delegate()) delegate->loginFailedWithResponse(nullptr);
}

// Judges the answer to a later request. The return value reports success alone; with logout set, a
// status that ends the session also posts the logout notification with that status, before this
// returns false.
bool DefaultBrenvoldLoginHandler::checkResponse(const URLConnection& connection, bool logout) {
  const auto status = connection.statusCode();
  if (answerSucceeds(OlderAnswerKind::model, status)) return true;
  if (logout && failureEndsSession(status)) {
    // The logout ends the user whose handler this is, and lets go of it: it lives until it returns.
    const auto alive = weak_from_this().lock();
    platform::NotificationCenter::defaultCenter().post(kLogoutNotification, nullptr, {{"statusCode", status}});
  }
  return false;
}

void DefaultBrenvoldLoginHandler::logout() {
  // The modern session is logged out just when there is a current session and shouldLogOut()
  // agrees; the base class's logout follows in either case.
  if (const auto current = session(); current && shouldLogOut()) current->logoutModernSession();
  LoginHandler::logout();
}

}  // namespace brenvold
