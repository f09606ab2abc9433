// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URL.h"

namespace platform {

/// The process's transport rules: which URLs may be loaded, and the CA file for a private CA.
class TransportSecurity {
 public:
  /// A PEM file of certificate authorities trusted besides the system's; no value: none.
  static void setCaFile(std::optional<std::string> path);
  static std::optional<std::string> caFile();

  /// 127.0.0.0/8, ::1 and "localhost".
  static bool isLoopbackHost(std::string_view host);
  /// Why `url` may not be loaded (not http(s), no host, plain http to a host that is not
  /// loopback); no value when it may.
  static std::optional<NetworkError> check(const URL& url);
};

}  // namespace platform
