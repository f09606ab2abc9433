// SPDX-License-Identifier: Apache-2.0
#include "kit/core/InvitationRequests.h"

#include <initializer_list>

#include "kit/core/BrenvoldApi.h"
#include "kit/core/JsonCodingError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TransportSecurity.h"

namespace brenvoldkit {

using platform::ErrorPtr;
using platform::Json;
using platform::URL;
using Kind = InviteRequestError::Kind;

// Builds, sends and evaluates the two invitation calls: a GET that checks an invitation and a PUT
// that accepts it. Each request stores a path template, fills it in getURL with encoded values and
// passes it through invitationUrl, which refuses hosts that may not carry the invitation.
// handleResponse then turns data, response and error into one report to the delegate. BrenvoldApi
// hands the requests to APIHelper, and an acceptance whose body could not be written stops there.
Json BVInvitation::invitationDictionary() const {
  platform::JsonObjectWriter w;
  w.setOrNull("oldPassword", oldPassword).setOrNull("newPassword", newPassword);
  // The keys differ from the member names: firstName travels as "givenName" and lastName as
  // "surname".
  w.setOrNull("givenName", firstName).setOrNull("surname", lastName);
  w.setOrNull("username", userName).setOrNull("email", email);
  return w.take();
}

std::string InviteRequestError::errorDescription() const {
  switch (kind_) {
    case Kind::invitationExpired:
      return platform::Bundle::main().localizedString("InvitationExpired", "Localizable", "The invitation is expired");
    case Kind::wrongHttpStatus:
      return platform::Bundle::main().localizedString("InvitationWrongHTTPStatus", "Localizable", "Wrong HTTP status");
    // The other kinds, invalidPassword and invalidURL among them, share this text; callers that
    // must tell them apart need kind().
    default:
      return platform::Bundle::main().localizedString("InvitationUnknownError", "Localizable", "Unknown error");
  }
}

std::optional<Kind> inviteRequestErrorKind(const ErrorPtr& error) {
  if (auto e = std::dynamic_pointer_cast<const InviteRequestError>(error)) return e->kind();
  return std::nullopt;
}

namespace {

using UrlResult = Result<URL, ErrorPtr>;

/// `format` with each "%@" replaced by the next of `values` (already encoded).
std::string fillPlaceholders(const std::string& format, std::initializer_list<std::string> values) {
  // Only the format is scanned, never the inserted text, so a value cannot consume a later
  // placeholder. "/a/%@?p=%@" with "x" and "y" gives "/a/x?p=y"; placeholders beyond the last
  // value stay as written.
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // At the last character compare sees just that one character, which cannot equal "%@", so no
    // bounds check is needed.
    if (format.compare(i, 2, "%@") == 0 && next != values.end()) {
      out += *next++;
      // Skips the "@"; the loop's own increment has passed the "%".
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

/// host + path as a URL that may carry the invitation: https, or plain http to loopback.
UrlResult invitationUrl(const std::string& host, const std::string& path) {
  auto url = URL::fromString(host + path);
  // The order matters: the URL is tested before it is dereferenced, and scheme and host are known
  // to exist before the last clause reads them. A value from check counts as a refusal.
  if (!url || !url->scheme() || !url->host() || platform::TransportSecurity::check(*url) ||
      (*url->scheme() != "https" && !platform::TransportSecurity::isLoopbackHost(*url->host()))) {
    return UrlResult::failure(InviteRequestError::make(Kind::invalidURL));
  }
  return UrlResult::success(*url);
}

// Bare values such as 5 or "text" also parse here, so callers must test is_object themselves and
// can choose their own error for them.
platform::DecodeResult<Json> readJson(const platform::Data& data) {
  return platform::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                             {.allowFragments = true});
}

/// An answer whose tree would cost more than its size allows fails as the kit's decoders fail it,
/// as one beyond its bound in the transport; any other that does not parse as `otherwise`.
ErrorPtr unreadAnswer(const platform::DecodeError& error, ErrorPtr otherwise) {
  if (!error.tooLarge) return otherwise;
  return std::make_shared<platform::NetworkError>(platform::NetworkError::recordsTooCostly(error.message));
}

// A missing "message" or one that is not a string gives no value; get is reached only after the
// type test.
std::optional<std::string> messageOf(const Json& object) {
  auto it = object.find("message");
  if (it != object.end() && it->is_string()) return it->get<std::string>();
  return std::nullopt;
}

}  // namespace

// --- Check ---------------------------------------------------------------------------------------

InvitationGetRequest::InvitationGetRequest(std::string host, std::string userUUID, std::string password,
                                           std::shared_ptr<APIRequestDelegate> delegate)
    : userUUID(std::move(userUUID)), password_(std::move(password)) {
  // These members belong to the base class, so they are assigned here and cannot stand in the
  // initializer list.
  hostURL = std::move(host);
  this->delegate = std::move(delegate);
  apiEndpoint = "/vizaz/security/rest/users/%@/invitations?password=%@";
  httpMethod = BVHttpMethod::get;
  httpHeaders = std::vector<BVHttpHeader>{{"Accept", "application/json"}};
}

UrlResult InvitationGetRequest::getURL() const {
  // Values must follow the order of the placeholders in apiEndpoint: uuid first, then password.
  // Each has the encoding of its place, path segment or query value.
  return invitationUrl(hostURL, fillPlaceholders(apiEndpoint, {platform::percentEncodePathSegment(userUUID),
                                                               platform::percentEncodeQueryValue(password_)}));
}

void InvitationGetRequest::handleResponse(const std::optional<platform::Data>& data,
                                          const std::optional<platform::HTTPURLResponse>& response,
                                          const ErrorPtr& error) {
  // A transport error outranks whatever response came with it, and the response must be present
  // before its status is read.
  if (error) return reportFailure(error);
  if (!response) return reportFailure(InviteRequestError::make(Kind::noHttpResponse));
  if (response->statusCode() == 404) return reportFailure(InviteRequestError::make(Kind::invitationExpired));
  // Only 200 with data is parsed; 200 without data, or another success status such as 204, falls
  // through to wrongHttpStatus.
  if (response->statusCode() == 200 && data) return parseResponse(*data);
  reportFailure(InviteRequestError::make(Kind::wrongHttpStatus));
}

void InvitationGetRequest::parseResponse(const platform::Data& data) {
  auto parsed = readJson(data);
  if (!parsed) return reportFailure(unreadAnswer(parsed.error(), JsonCodingError::decoding(parsed.error())));
  if (!parsed.value().is_object()) {
    return reportFailure(JsonCodingError::decoding({"", "the answer is not a JSON object"}));
  }
  reportSuccess(parsed.value());
}

// --- Acceptance ----------------------------------------------------------------------------------

std::shared_ptr<InvitationUpdateRequest> InvitationUpdateRequest::create(const BVInvitation& invitation,
                                                                         std::string host, std::string userUUID,
                                                                         std::shared_ptr<APIRequestDelegate> delegate) {
  // The constructor is private, which make_shared cannot reach, hence the plain new.
  std::shared_ptr<InvitationUpdateRequest> request(new InvitationUpdateRequest());
  request->apiEndpoint = "/vizaz/security/rest/users/%@/invitations";
  request->httpMethod = BVHttpMethod::put;
  request->httpHeaders =
      std::vector<BVHttpHeader>{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  request->hostURL = std::move(host);
  request->userUUID = std::move(userUUID);
  request->delegate = std::move(delegate);
  // Comes after the delegate is set, since a failure is reported from inside create, before the
  // caller has the request. httpBody then stays unset, which is what BrenvoldApi::update tests.
  if (auto body = platform::writeJson(invitation.invitationDictionary())) {
    request->httpBody = platform::dataFromString(*body);
  } else {
    request->reportFailure(JsonCodingError::encoding("the invitation has text that JSON cannot hold"));
  }
  return request;
}

UrlResult InvitationUpdateRequest::getURL() const {
  return invitationUrl(hostURL, fillPlaceholders(apiEndpoint, {platform::percentEncodePathSegment(userUUID)}));
}

void InvitationUpdateRequest::handleResponse(const std::optional<platform::Data>& data,
                                             const std::optional<platform::HTTPURLResponse>& response,
                                             const ErrorPtr& error) {
  // Unlike the GET, an error counts only when there is no data; with data present the answer
  // itself is evaluated.
  if (!data) return reportFailure(error ? error : InviteRequestError::make(Kind::noHttpResponse));
  if (!response) return reportFailure(InviteRequestError::make(Kind::noHttpResponse));
  // The body is read before the status is looked at, so a 500 with an unparsable body reports
  // noHttpResponse, not wrongHttpStatus.
  auto parsed = readJson(*data);
  if (!parsed) return reportFailure(unreadAnswer(parsed.error(), InviteRequestError::make(Kind::noHttpResponse)));
  const Json& json = parsed.value();
  if (!json.is_object()) return reportFailure(InviteRequestError::make(Kind::noHttpResponse));
  int status = response->statusCode();
  // Must precede the range test below, which would otherwise report 422 as wrongHttpStatus.
  if (status == 422) return reportFailure(InviteRequestError::make(Kind::invalidPassword), messageOf(json));
  if (status < 200 || status > 299)
    return reportFailure(InviteRequestError::make(Kind::wrongHttpStatus), messageOf(json));
  reportSuccess(json);
}

// --- Sending -------------------------------------------------------------------------------------

void BrenvoldApi::update(const std::shared_ptr<InvitationUpdateRequest>& invitation) {
  // Without a body its delegate was already told, when the request was made.
  if (!invitation->httpBody) return;
  APIHelper::send(invitation);
}

// Needs no body check: the GET constructor sets none and reports nothing to the delegate.
void BrenvoldApi::get(const std::shared_ptr<InvitationGetRequest>& invitation) { APIHelper::send(invitation); }

}  // namespace brenvoldkit
