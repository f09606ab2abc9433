// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "kit/accounts/LoginProviderType.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// One single sign-on provider of a server. All keys are required.
struct LoginProviderEntry {
  std::string providerName;
  std::string providerValue;  ///< completes the server's sign-on path of the provider's kind
  LoginProviderType providerType = LoginProviderType::fallback;

  friend bool operator==(const LoginProviderEntry&, const LoginProviderEntry&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("providerName", r.providerName);
    f("providerValue", r.providerValue);
    f("providerType", r.providerType);
  }
};

}  // namespace brenvoldkit
