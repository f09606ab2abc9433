// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/LogoutInfoWrapper.h"
#include "kit/accounts/Term.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Logging out on the server's older security interface, and reading the terms a login answer
/// asks the user to accept.
class AuthenticationApi {
 public:
  /// The body of a login answer that asks for terms to be accepted. Both keys are required.
  struct LoginTermsResponse {
    std::string message;
    std::vector<Term> terms;

    template <class Self, class F>
    static void fields(Self& r, F&& f) {
      f("message", r.message);
      f("terms", r.terms);
    }
  };

  using LogoutCompletion = std::function<void(std::shared_ptr<LogoutInfoWrapper>)>;

  /// POSTs an empty JSON object to server URL + "/vizaz/security/rest/auth/logout" (not logged).
  /// `completion`, when given, gets the server's answer, or nullptr when nothing could be sent,
  /// the transport failed, the status was 400 or more, or the body does not decode. It runs at
  /// once on the caller's thread when nothing could be sent, else on the session's queue.
  static void logout(LogoutCompletion completion = {});

  /// The terms of a login answer's body; no value for no body or one that does not decode.
  static std::optional<std::vector<Term>> extractTermsToAccept(const std::optional<platform::Data>& responseData);
};

}  // namespace brenvoldkit
