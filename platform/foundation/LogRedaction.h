// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

/// What the log writes in place of a secret value.
inline constexpr std::string_view kRedactedValue = "<redacted>";

/// Masking of secrets before request and response details are logged.
///
/// Headers: the values of Cookie, Set-Cookie, Authorization, Proxy-Authorization and of every field
/// whose last dash-separated word is Key, Token, Secret or Password ("X-Api-Key", "X-Auth-Token";
/// names compared case-insensitively) are replaced by `kRedactedValue`.
///
/// JSON bodies: at any depth, the value of every member whose key holds a secret is replaced by
/// `kRedactedValue`, whatever its type, except a Boolean: a flag such as
/// "passwordChangeRequired": true holds no secret and stays readable. A key holds a secret when,
/// compared case-insensitively, it contains "password", "token" or "secret", or is "pushMagic".
///
/// URLs: the user information of every URL in a text ("smb://user:secret@host/share") is replaced by
/// `kRedactedValue`; the log does this to every line it writes.
///
/// Other bodies: anything that is not a JSON document (form data, text, binary, truncated or
/// absurdly nested JSON), and a document that is a bare string (it may be a token), is written only
/// as its size, "<N bytes>", since its secrets cannot be found reliably. An empty body is written
/// as empty.
namespace LogRedaction {

bool isSecretHeader(std::string_view name);
bool isSecretJsonKey(std::string_view key);

/// `value`, or the mask when `name` is a secret header.
std::string redactHeaderValue(std::string_view name, std::string_view value);
std::map<std::string, std::string> redactHeaders(const std::map<std::string, std::string>& headers);

/// Masks secret members of `value` in place (recursively).
void redactJson(nlohmann::ordered_json& value);
/// A body as it may be logged: redacted JSON (member order kept; compact, or indented by `indent`
/// spaces as `dumpJson` writes it, but that levels past the eighth are indented as the eighth),
/// "<N bytes>" or "". A body of more than 64 KiB is written from its text, without a tree of it: a
/// key it repeats is written each time, masked where it is secret. What is written and made for it
/// stays within what the body's reading may take (JsonView.h's recordBudget); a body whose writing
/// would take more is written as "<N bytes>".
std::string redactJsonBody(std::string_view body, int indent = -1);
/// `text` with the user information of each URL in it ("scheme://userinfo@host") masked.
std::string redactUrlUserinfo(std::string_view text);
/// The start of a redacted body, at most `maxBytes` (cut at a character boundary), followed by
/// "… <N bytes>" with the whole size when it is longer: for logging outside input in part only.
std::string redactedExcerpt(std::string_view body, std::size_t maxBytes);

}  // namespace LogRedaction
}  // namespace platform
