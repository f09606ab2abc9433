// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "kit/accounts/UserInfoWrapper.h"

namespace brenvold {

/// The newer session's view of the server's edition, read from the authorization it is given (a
/// member of its owner that outlives it).
class ServerSettings {
 public:
  explicit ServerSettings(const std::shared_ptr<brenvoldkit::UserInfoWrapper>& authorization)
      : authorization_(authorization) {}

  /// Whether the licence edition of the current authorization is "Education" or "Free", in any
  /// letter case; false without an authorization, licence information or edition.
  bool isEducation() const;

 private:
  const std::shared_ptr<brenvoldkit::UserInfoWrapper>& authorization_;
};

}  // namespace brenvold
