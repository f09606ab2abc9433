// SPDX-License-Identifier: Apache-2.0
#include "app/login/InvitationAcceptanceToken.h"

#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/TransportSecurity.h"
#include "platform/foundation/URL.h"
#include "platform/security/Base64.h"

namespace brenvold {

namespace {

using Token = InvitationAcceptanceToken;

// Turns the Base64 text of an invitation link into a token and back. Both directions walk this one
// table of JSON keys and fields, so a new field is added here once and is then both read and
// written. Decoding checks Base64, JSON, string values and host in that order and reports the
// first failure.
template <class F>
void forEachField(F&& f, auto& token) {
  f("userUuid", token.userUUID);
  f("organizationName", token.organizationName);
  f("password", token.password);
  f("host", token.host);
  f("email", token.email);
}

/// Scheme, host and the port when one is given, of an https host, or of an http host on loopback.
std::optional<std::string> allowedOrigin(const std::string& host) {
  auto url = platform::URL::fromString(host);
  if (!url || !url->host() || url->host()->empty() || !url->scheme()) return std::nullopt;
  const bool https = *url->scheme() == "https";
  const bool loopbackHttp = *url->scheme() == "http" && platform::TransportSecurity::isLoopbackHost(*url->host());
  if (!https && !loopbackHttp) return std::nullopt;
  // Only the origin is rebuilt, so a path or query is dropped: host srv with port 8443 and path /x
  // ends in srv:8443.
  std::string origin = *url->scheme() + "://";
  // A colon in the host means IPv6, which needs brackets to keep it apart from the port: ::1
  // becomes [::1].
  origin += url->host()->find(':') != std::string::npos ? "[" + *url->host() + "]" : *url->host();
  if (url->port()) origin += ":" + std::to_string(*url->port());
  return origin;
}

}  // namespace

brenvoldkit::Result<Token, Token::DecodeFailure> Token::decode(std::string_view base64) {
  auto bytes = platform::security::base64Decode(base64);
  if (!bytes) return DecodeFailure::unreadable;
  // Fragments are allowed so that a bare 5 parses and fails below as notAllStrings, not as
  // notJson.
  auto parsed = platform::parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                    {.allowFragments = true});
  if (!parsed) return DecodeFailure::notJson;
  const platform::Json& json = parsed.value();
  if (!json.is_object()) return DecodeFailure::notAllStrings;
  // Keys without a field are checked too, so an extra number fails the whole token.
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) return DecodeFailure::notAllStrings;
  }
  Token token;
  forEachField(
      [&](const char* key, std::optional<std::string>& field) {
        if (auto it = json.find(key); it != json.end()) field = it->get<std::string>();
      },
      token);
  // A missing host passes; the user of the token has to test for it.
  if (token.host) {
    token.host = allowedOrigin(*token.host);
    if (!token.host) return DecodeFailure::unsafeHost;
  }
  return token;
}

std::string Token::encoded() const {
  platform::Json json = platform::Json::object();
  forEachField(
      [&](const char* key, const std::optional<std::string>& field) {
        if (field) json[key] = *field;
      },
      *this);
  return platform::security::base64Encode(json.dump());
}

}  // namespace brenvold
