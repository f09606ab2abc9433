// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/olderclient/OlderClientSession.h"

namespace brenvold {

/// The older client's session while nobody is signed in: the default timeout, the user agent
/// only, answers judged by the table of `OlderAnswerKind`, no server, no list, no newer session.
class NullOlderClientSession : public OlderClientSession {
 public:
  // A default token, since there is no user whose leaving could end a request.
  UserLifetime::Token token() const override { return {}; }
  double connectionTimeout() const override { return kDefaultConnectionTimeout; }
  // OlderRequest::serverUrl puts an empty text in place of this none, so addresses built for this
  // session are relative and begin with the path itself.
  std::optional<std::string> serverUrl() const override { return std::nullopt; }
  void prepareUrlRequest(platform::URLRequest& request) const override;
  bool checkResponse(const URLConnection& connection, bool logout) override;
  // Without a token, sendInstalledApps returns before it builds a body, so nothing is registered
  // for push while nobody is signed in.
  std::optional<std::string> apnToken() const override { return std::nullopt; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return nullptr; }
  bool reviewWorkflowActive() const override { return false; }
  // Answers NO without calling the test, as the base asks of a session that holds no list.
  bool anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>&) const override { return false; }
  void resetDeviceAndReturnToLogin() override {}
  // With this and isShared both false, LoginHandler's isLoggedIn and shouldLogOut rest on the
  // handler's own cookies and failure flag.
  bool isLoggedInManaged() const override { return false; }
  bool isShared() const override { return false; }
  bool needsSharedDeviceLogin() const override { return false; }
  bool isEnrolled() const override { return false; }
  void logoutModernSession() override {}
  void initCurrentAuthorizationLoadedWithData(const platform::Data&) override {}
  brenvoldkit::LoginObject createLoginObject(const std::optional<std::string>& user,
                                             const std::optional<std::string>& password,
                                             const std::optional<std::string>& termsType,
                                             std::optional<std::int64_t> termsVersion) const override;
  std::optional<std::string> currentUserUuid() const override { return std::nullopt; }
};

}  // namespace brenvold
