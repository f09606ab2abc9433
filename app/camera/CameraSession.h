// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "app/support/UserLifetime.h"

namespace brenvold {

/// What the camera needs of the session. The session implements it; tests bring their own.
/// Main thread.
class CameraSession {
 public:
  virtual ~CameraSession() = default;
  /// The account name of the signed-in user (the current authorization's user); none before
  /// sign-in and after sign-out.
  virtual std::optional<std::string> signedInUserName() const = 0;
  /// A token of the signed-in user's session: the camera's answers for a user who left do nothing.
  virtual UserLifetime::Token sessionToken() const = 0;
};

}  // namespace brenvold
