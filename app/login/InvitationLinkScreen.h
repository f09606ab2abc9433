// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/URLComponents.h"

namespace brenvold {

/// What the application delegate asks of the invitation acceptance screen (the initial screen of
/// the storyboard "Invitation") when an invitation link arrives.
class InvitationLinkScreen {
 public:
  virtual ~InvitationLinkScreen() = default;
  virtual void setUrlComponents(const platform::URLComponents& components) = 0;
  /// The uuid of the user the link's invitation is for; empty when the link has no readable token.
  virtual std::string userUuid() const = 0;
};

}  // namespace brenvold
