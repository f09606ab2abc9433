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

  static platform::DecodeResult<LoginProviderEntry> fromJson(const platform::Json& json, const std::string& path) {
    LoginProviderEntry e;
    platform::JsonObjectReader in(json, path);
    in.required("providerName", e.providerName).required("providerValue", e.providerValue);
    in.required("providerType", e.providerType);
    return in.finish(std::move(e));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("providerName", providerName).set("providerValue", providerValue).set("providerType", providerType);
    return out.take();
  }

  friend bool operator==(const LoginProviderEntry&, const LoginProviderEntry&) = default;
};

}  // namespace brenvoldkit
