// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"

namespace brenvold {

/// Why a share's connection check failed (`ShareManager::ShareConnectionError`).
struct ShareConnectionError {
  enum class Kind {
    shareConnectionError,  ///< the client's connection failed; `underlyingError` says why, when it said
    shareConfigurationInvalid,
    couldNotInitializeSmbClient,
    couldNotInitializeWebDavClient,
    webDavUnsupportedProtocol,
  };

  Kind kind;
  /// The SMB or WebDAV client's error of a `shareConnectionError`, or why the SMB client library
  /// could not be loaded (`couldNotInitializeSmbClient`); may be absent.
  platform::ErrorPtr underlyingError = nullptr;

  /// The text the share screens show, from the localized texts of the main bundle.
  std::string message() const;
};

/// The outcome of one check: reachable (the checkers only ever report true) or the error.
using ShareCheckResult = platform::Result<bool, ShareConnectionError>;

}  // namespace brenvold
