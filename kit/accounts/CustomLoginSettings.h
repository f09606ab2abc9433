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

  friend bool operator==(const CustomLoginSettings&, const CustomLoginSettings&) = default;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("organizationName", r.organizationName);
    f("customLogoAvailable", r.customLogoAvailable);
    f("ssoAvailable", r.ssoAvailable);
    f("loginProviders", r.loginProviders);
  }
};

}  // namespace brenvoldkit
