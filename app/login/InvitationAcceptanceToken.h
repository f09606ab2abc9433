// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/core/Result.h"

namespace brenvold {

/// The invitation an invitation link carries: standard Base64 of a JSON object whose values are all
/// strings. A missing key leaves its field empty; other keys are ignored.
struct InvitationAcceptanceToken {
  enum class DecodeFailure {
    unreadable,     ///< not standard Base64
    notJson,        ///< the bytes are no JSON
    notAllStrings,  ///< not an object, or a value that is not a string
    unsafeHost,     ///< a host that is not https (plain http only to loopback)
  };

  std::optional<std::string> userUUID;
  std::optional<std::string> organizationName;
  std::optional<std::string> password;
  /// The origin (scheme, host, port) both requests and the licence address start with.
  std::optional<std::string> host;
  std::optional<std::string> email;

  static brenvoldkit::Result<InvitationAcceptanceToken, DecodeFailure> decode(std::string_view base64);
  /// The Base64 text of a token with these fields (links the demo and tests hand out).
  std::string encoded() const;
};

}  // namespace brenvold
