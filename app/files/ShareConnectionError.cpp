// SPDX-License-Identifier: Apache-2.0
#include "app/files/ShareConnectionError.h"

#include "platform/foundation/Bundle.h"

namespace brenvold {

std::string ShareConnectionError::message() const {
  auto localized = [](std::string_view key) { return platform::Bundle::main().localizedString(key); };
  switch (kind) {
    case Kind::shareConnectionError:
      return localized("Could not connect to share") + ": " +
             (underlyingError ? underlyingError->localizedDescription() : std::string("unknown error"));
    case Kind::shareConfigurationInvalid:
      return localized("Could not connect to share, the connection configuration is missing username, password or URL");
    case Kind::couldNotInitializeSmbClient:
      return localized("The SMB client could not be initialized") +
             (underlyingError ? ": " + underlyingError->localizedDescription() : std::string());
    case Kind::couldNotInitializeWebDavClient:
      return localized("The WebDAV client could not be initialized");
    case Kind::webDavUnsupportedProtocol:
      return localized("Connections via HTTP are not supported for security reasons");
  }
  return {};
}

}  // namespace brenvold
