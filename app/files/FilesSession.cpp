// SPDX-License-Identifier: Apache-2.0
#include "app/files/FilesSession.h"

#include "kit/core/BrenvoldApi.h"

namespace brenvold {

// Gives the pure virtual a body that implementations may call by its qualified name; each call
// asks the kit afresh.
std::optional<std::string> FilesSession::serverUrl() const { return brenvoldkit::BrenvoldApi::serverUrl(); }

}  // namespace brenvold
