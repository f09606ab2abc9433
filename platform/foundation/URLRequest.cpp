// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/URLRequest.h"

namespace platform {

// Moves the URL in and leaves the method "GET", with no header fields, body or size bounds.
URLRequest::URLRequest(URL url, URLRequestCachePolicy cachePolicy, Seconds timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval), cachePolicy_(cachePolicy) {}

}  // namespace platform
