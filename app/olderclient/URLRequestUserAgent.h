// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/support/OrderedDictionary.h"
#include "platform/foundation/URLRequest.h"

namespace brenvold {

/// How the older HTTP client dresses its requests.
namespace URLRequestUserAgent {

inline constexpr std::string_view kDeviceKeyHeader = "Brenvold-Device-Key";
inline constexpr std::string_view kDeviceUuidHeader = "Brenvold-Device-Uuid";

/// "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_0 like Mac OS X)", with "iPad" on a tablet.
std::string defaultUserAgent();

void setDefaultUserAgent(platform::URLRequest& request);
/// "Accept: application/json".
void setAcceptJson(platform::URLRequest& request);
/// "Content-Type: application/json".
void setContentTypeJson(platform::URLRequest& request);
/// With an object: its compact JSON text becomes the body and "Content-Type" JSON (an object that
/// cannot be written leaves both alone). With a method: the HTTP method.
void setJsonBody(platform::URLRequest& request, const std::optional<nlohmann::json>& object,
                 const std::optional<std::string>& httpMethod);
void setJsonBody(platform::URLRequest& request, const OrderedDictionary& object,
                 const std::optional<std::string>& httpMethod);
/// Each given part replaces its counterpart: the text's bytes the body, the content type
/// "Content-Type", the method the HTTP method.
void setHTTPBody(platform::URLRequest& request, const std::optional<std::string>& text,
                 const std::optional<std::string>& contentType, const std::optional<std::string>& httpMethod);
/// "Authorization: Basic <Base64 of the text>".
void setBasicAuth(platform::URLRequest& request, std::string_view text);

/// The device headers, bound to the session's server: they go only to requests (and redirect
/// hops) with the scheme, host and port of `serverUrl` and a path under its path. Empty or absent
/// values, and a missing or unreadable server URL, add nothing.
void setDeviceHeaders(platform::URLRequest& request, const std::optional<std::string>& deviceKey,
                      const std::optional<std::string>& deviceUuid, const std::optional<std::string>& serverUrl);

}  // namespace URLRequestUserAgent
}  // namespace brenvold
