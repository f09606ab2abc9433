// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "app/support/UserLifetime.h"

namespace brenvold {

/// What the file shares need of the session. The session implements it; tests bring their own.
/// Called on the main thread.
class FilesSession {
 public:
  virtual ~FilesSession() = default;

  /// The server URL every kit request starts from (the kit's `BrenvoldApi::serverUrl()`).
  virtual std::optional<std::string> serverUrl() const = 0;
  /// A token of the signed-in session as it is now: an answer whose token is no longer current
  /// belongs to a session that has ended.
  virtual UserLifetime::Token sessionToken() const = 0;
  /// The account name of the signed-in user (the current authorization's user); none before
  /// sign-in and after sign-out.
  virtual std::optional<std::string> signedInUserName() const = 0;
  /// A device key is stored and not empty.
  virtual bool isEnrolled() const = 0;
  /// The enrolled device is shared between users.
  virtual bool isShared() const = 0;
  /// The login password the user let the application keep for `host` (service "Brenvold"); none
  /// when it was not kept.
  virtual std::optional<std::string> savedLoginPassword(const std::string& userName, const std::string& host) const = 0;
};

}  // namespace brenvold
