// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// Kind of single sign-on a login provider offers.
enum class LoginProviderType { saml2, openID, fallback };

}  // namespace brenvoldkit

// Pairs each sign-on kind with its JSON text. The text is not always the enumerator's name: openID
// travels as OIDC.
template <>
struct platform::RawEnumTable<brenvoldkit::LoginProviderType> {
  using E = brenvoldkit::LoginProviderType;
  static constexpr std::array cases{
      std::pair{E::saml2, std::string_view{"SAML2"}},
      std::pair{E::openID, std::string_view{"OIDC"}},
      std::pair{E::fallback, std::string_view{"fallback"}},
  };
  // This member and the enumerator share a name; the E:: prefix selects the enumerator. An
  // unlisted kind therefore keeps its entry in the provider list.
  static constexpr E fallback = E::fallback;
};
