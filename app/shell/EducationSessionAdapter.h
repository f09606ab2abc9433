// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/education/EducationSessionPort.h"

namespace brenvold {

/// The session as the education features ask it: the signed-in user and the server's features of
/// the newer session state, the catalogue of the session coordinator, the public app-store lookup
/// at `appStoreLookupUrl` when given, else at the address the bundle names. Each answer is read anew.
std::shared_ptr<EducationSessionPort> makeEducationSession(std::optional<std::string> appStoreLookupUrl = std::nullopt);

}  // namespace brenvold
