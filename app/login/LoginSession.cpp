// SPDX-License-Identifier: Apache-2.0
#include "app/login/LoginSession.h"

#include "app/session/DataManager.h"

namespace brenvold {

// Keeps the one set of callbacks through which login code reaches the session coordinator, and
// fills or clears it. The set is created empty at the first call and lives until the process ends,
// so returned references stay valid.
LoginSession& loginSession() {
  static LoginSession session;
  return session;
}

// Assigns empty slots to the same object, so references taken earlier see the reset too.
void resetLoginSessionForTesting() { loginSession() = LoginSession{}; }

// The lambdas capture nothing and look the coordinator up at each call, so a replaced instance is
// picked up without installing again.
void installDataManagerInLoginSession() {
  auto& session = loginSession();
  session.configuration = [] { return DataManager::instance()->configuration(); };
  session.brenvoldApi = [] { return DataManager::instance()->brenvoldApi(); };
  session.singleSignOnLoginSucceeded = [](const std::string& server, const std::vector<platform::HTTPCookie>& cookies) {
    DataManager::instance()->singleSingOnLoginSuccededOnServer(server, cookies);
  };
  // As a login that got no answer: the coordinator tells its login delegate once and drops it.
  session.singleSignOnLoginCancelled = [] { DataManager::instance()->loginFailedWithResponse(nullptr); };
  session.setUserHasLoggedOut = [](bool loggedOut) { DataManager::instance()->setUserHasLoggedOut(loggedOut); };
  session.loginErrorMessage = [] { return DataManager::instance()->loginErrorMessage(); };
  session.savePassword = [](const std::string& password, const std::string& user, const std::string& server) {
    DataManager::instance()->savePassword(password, user, server);
  };
  session.reloadControllerAnimated = [](bool animated) { DataManager::instance()->reloadControllerAnimated(animated); };
}

}  // namespace brenvold
