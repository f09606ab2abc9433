// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/education/EducationSessionPort.h"

namespace brenvold {

class UserSession;

/// `user`'s session as the education features ask it: the user's authorization and server
/// features, courses and catalogue, and the public app-store lookup at `appStoreLookupUrl` when
/// given, else at the address the bundle names. Each answer is read anew; once the user has left
/// (or the session is gone) there is no user, feature, course or catalogue any more.
std::shared_ptr<EducationSessionPort> makeEducationSession(const std::shared_ptr<UserSession>& user,
                                                           std::optional<std::string> appStoreLookupUrl);

}  // namespace brenvold
