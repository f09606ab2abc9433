// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/accounts/LoginProviderEntry.h"
#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// What a server offers on its login screen: a custom logo, single sign-on and its providers in
/// the server's order. All keys but "organizationName" are required.
struct CustomLoginSettings {
  std::optional<std::string> organizationName;
  bool customLogoAvailable = false;
  bool ssoAvailable = false;
  std::vector<LoginProviderEntry> loginProviders;

  static platform::DecodeResult<CustomLoginSettings> fromJson(const platform::Json& json, const std::string& path) {
    CustomLoginSettings s;
    platform::JsonObjectReader in(json, path);
    in.optional("organizationName", s.organizationName).required("customLogoAvailable", s.customLogoAvailable);
    in.required("ssoAvailable", s.ssoAvailable).required("loginProviders", s.loginProviders);
    return in.finish(std::move(s));
  }
  platform::Json toJson() const {
    platform::JsonObjectWriter out;
    out.set("organizationName", organizationName).set("customLogoAvailable", customLogoAvailable);
    out.set("ssoAvailable", ssoAvailable).set("loginProviders", loginProviders);
    return out.take();
  }

  friend bool operator==(const CustomLoginSettings&, const CustomLoginSettings&) = default;
};

}  // namespace brenvoldkit
