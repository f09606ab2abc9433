// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "app/camera/CameraSession.h"
#include "app/files/FilesSession.h"

namespace brenvold {

/// The file shares' and the camera's view of the session: the signed-in user of the current
/// authorization, the device's enrolment and sharing, and the login password the user let the
/// application keep. Main thread.
class SignedInUserSession final : public FilesSession, public CameraSession {
 public:
  std::optional<std::string> serverUrl() const override;
  UserLifetime::Token sessionToken() const override;
  std::optional<std::string> signedInUserName() const override;
  bool isEnrolled() const override;
  bool isShared() const override;
  std::optional<std::string> savedLoginPassword(const std::string& userName, const std::string& host) const override;
};

}  // namespace brenvold
