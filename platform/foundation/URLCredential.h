// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform {

/// A user name and password that a client answers a server's authentication challenge with.
struct URLCredential {
  enum class Persistence { none, forSession, permanent };

  std::string user;
  std::string password;
  /// How long the platform would keep it; nothing here stores credentials.
  Persistence persistence = Persistence::forSession;
};

}  // namespace platform
