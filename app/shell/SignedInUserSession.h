// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/camera/CameraSession.h"
#include "app/files/FilesSession.h"

namespace brenvold {

class UserSession;

/// One user's session as the file shares and the camera see it: that user of the user's current
/// authorization, the device's enrolment and sharing as the user's session knows them, and the
/// login password the user let the application keep. The clean-up at the user's leaving still
/// reads it; once the session is gone it answers nobody. Main thread.
class SignedInUserSession final : public FilesSession, public CameraSession {
 public:
  explicit SignedInUserSession(const std::shared_ptr<UserSession>& user);

  std::optional<std::string> serverUrl() const override;
  UserLifetime::Token sessionToken() const override;
  std::optional<std::string> signedInUserName() const override;
  bool isEnrolled() const override;
  bool isShared() const override;
  std::optional<std::string> savedLoginPassword(const std::string& userName, const std::string& host) const override;

 private:
  // Weak: the session owns the file shares that hold this view of it.
  std::weak_ptr<UserSession> user_;
  UserLifetime::Token token_;
};

}  // namespace brenvold
