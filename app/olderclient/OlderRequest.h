// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/URLRequest.h"

namespace brenvold {

class OlderClientSession;

/// How every request of the older client is addressed and dressed. Outside text in a path goes
/// through the platform's percent-encoding first (`platform::percentEncodePathSegment` for a path
/// segment, `platform::percentEncodeQueryValue` for a query value).
namespace OlderRequest {

/// The session's server URL + the kit's API prefix ("/brenvold/api/v1") + `path`. Without a server
/// the text is relative, and a request for it fails when it is sent.
std::string apiUrl(const OlderClientSession& session, std::string_view path);
/// The session's server URL + `path`, for the server's paths beside the API.
std::string serverUrl(const OlderClientSession& session, std::string_view path);

/// A request for `url`: reload ignoring cached data, `timeout`, the session's preparation (device
/// headers bound to its server, user agent) and "Accept" JSON.
platform::URLRequest prepared(platform::URL url, platform::Seconds timeout, const OlderClientSession& session);

}  // namespace OlderRequest
}  // namespace brenvold
