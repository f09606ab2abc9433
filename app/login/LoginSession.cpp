// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginSession.h"

namespace brenvold {

LoginSession& loginSession() {
  static LoginSession session;
  return session;
}

void resetLoginSessionForTesting() { loginSession() = LoginSession{}; }

}  // namespace brenvold
