// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/HTTPCookie.h"

namespace brenvoldkit {
class BrenvoldApi;
}

namespace brenvold {

class Configuration;

/// What the web logins, the invitation, the terms screen and the data-collection notice ask of the
/// session coordinator. The coordinator fills the slots in when it is made; tests fill in what they
/// watch. An empty slot reads as "no session": nothing is asked and nothing happens.
struct LoginSession {
  std::function<std::shared_ptr<Configuration>()> configuration;
  std::function<std::shared_ptr<brenvoldkit::BrenvoldApi>()> brenvoldApi;
  /// A web login ended on the server: continue the pending login with the server text and the
  /// server's cookies.
  std::function<void(const std::string& server, const std::vector<platform::HTTPCookie>& cookies)>
      singleSignOnLoginSucceeded;
  /// The user left a web login: the pending login fails (its delegate hears the failure once).
  std::function<void()> singleSignOnLoginCancelled;
  std::function<void(bool)> setUserHasLoggedOut;
  /// Never empty when set.
  std::function<std::string()> loginErrorMessage;
  std::function<void(const std::string& password, const std::string& user, const std::string& server)> savePassword;
  /// Rebuilds the login screen as the root of the navigation.
  std::function<void(bool animated)> reloadControllerAnimated;
  /// The logout notification's name.
  static constexpr const char* kLogoutNotification = "BrenvoldLogout";

  std::shared_ptr<Configuration> currentConfiguration() const { return configuration ? configuration() : nullptr; }
};

/// The process's one set of slots (main run loop only).
LoginSession& loginSession();
/// Fills every slot from the session coordinator (`DataManager::instance()`, read at each use).
void installDataManagerInLoginSession();
void resetLoginSessionForTesting();

}  // namespace brenvold
