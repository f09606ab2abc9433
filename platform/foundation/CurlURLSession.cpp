// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/URLSession.h"

namespace platform {

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration, DispatchQueue*) { return nullptr; }

}  // namespace platform
