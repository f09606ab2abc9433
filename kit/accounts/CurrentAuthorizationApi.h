// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "kit/accounts/UserInfoWrapper.h"

namespace brenvoldkit {

/// Asks the server who is signed in.
class CurrentAuthorizationApi {
 public:
  using Completion = std::function<void(std::shared_ptr<UserInfoWrapper>)>;

  /// GETs server URL + "/vizaz/system/security/currentAuthorization" (the request is logged, the
  /// answer is not). `completion`, when given, gets the decoded record, or nullptr when nothing
  /// could be sent, the transport failed, the status was 400 or more, or the body does not
  /// decode. It runs at once on the caller's thread when nothing could be sent, else on the
  /// session's queue.
  static void get(Completion completion = {});
};

}  // namespace brenvoldkit
