// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JsonCoding.h"

namespace brenvold {

enum class SingleSignOnType { openIDConnect, webEAM, saml2, unknown };

}  // namespace brenvold

/// Each case is written as its name; any other value reads as `unknown`.
template <>
struct platform::RawEnumTable<brenvold::SingleSignOnType> {
  using T = brenvold::SingleSignOnType;
  static constexpr std::array cases{
      std::pair{T::openIDConnect, std::string_view{"openIDConnect"}}, std::pair{T::webEAM, std::string_view{"webEAM"}},
      std::pair{T::saml2, std::string_view{"saml2"}}, std::pair{T::unknown, std::string_view{"unknown"}}};
  static constexpr T fallback = T::unknown;
};

namespace brenvold {

/// The text form of each case: its name.
std::string_view textOf(SingleSignOnType type);
/// Exact, case-sensitive match of a case name; none for any other text.
std::optional<SingleSignOnType> singleSignOnTypeFromText(std::string_view text);

/// How the login signs in through the organisation's identity provider.
struct SingleSignOnConfiguration {
  std::optional<SingleSignOnType> type;
  std::optional<std::string> localizedLoginTitle = "Login with OpenID";
  /// Path on the server (or a full address) where the single sign-on starts.
  std::optional<std::string> endpoint;
  std::optional<bool> autoLogin = false;

  /// Decodes a JSON object: a missing or null key leaves its field absent; a "type" that names no
  /// case (or is not a string) is `unknown`; a "localizedLoginTitle" or "endpoint" that is not a
  /// string, or an "autoLogin" that is not a boolean, fails the whole decoding (nullptr and `error`).
  static std::shared_ptr<SingleSignOnConfiguration> decode(const platform::Json& json, std::string* error = nullptr);
  /// Present fields only, in declaration order.
  platform::Json encode() const;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("type", r.type);
    f("localizedLoginTitle", r.localizedLoginTitle);
    f("endpoint", r.endpoint);
    f("autoLogin", r.autoLogin);
  }
};

}  // namespace brenvold
