// SPDX-License-Identifier: Apache-2.0
#pragma once

// Shared plumbing of the account facades that send requests of their own (logout, current
// authorization, groups, user-group lookup) instead of the generic verbs. Those facades answer
// with an optional record or a plain list and report every failure as no value or an empty list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/URLRequest.h"

namespace brenvoldkit::security_request {

/// The session's server URL with `path` appended unchanged, parsed strictly; no value without a
/// server URL or when the text does not parse.
std::optional<platform::URLComponents> serverComponents(std::string_view path);

/// A request with the protocol's cache policy and the fixed 60-second timeout.
platform::URLRequest makeRequest(const platform::URL& url, const char* method);

enum class Logging { none, requestOnly, requestAndAnswer };

/// Gets the body of a finished task: no value when none arrived (a transport failure) and when
/// the HTTP status is 400 or more, which never counts as an answer.
using BodyHandler = std::function<void(std::optional<platform::Data> body)>;

/// Starts a data task (no `upload`) or an upload task with `upload` as its body on the registered
/// dependencies' session. `handler` runs on the session's delegate queue.
void send(platform::URLRequest request, std::optional<platform::Data> upload, Logging logging, BodyHandler handler);

/// The bytes of a body as text (no value for no body).
inline std::optional<std::string_view> bodyText(const std::optional<platform::Data>& body) {
  if (!body) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(body->data()), body->size());
}

/// A record read from a whole body; nullptr for no body, JSON null, or anything that does not
/// decode as T.
template <class T>
std::shared_ptr<T> decodeOptionalRecord(const std::optional<platform::Data>& body) {
  auto text = bodyText(body);
  if (!text) return nullptr;
  auto parsed = platform::parseJson(*text, {.allowFragments = true});
  if (!parsed || parsed.value().is_null()) return nullptr;
  auto record = platform::decodeJson<T>(parsed.value());
  if (!record) return nullptr;
  return std::make_shared<T>(std::move(record).value());
}

}  // namespace brenvoldkit::security_request
