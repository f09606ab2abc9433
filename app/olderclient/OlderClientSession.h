// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/support/UserLifetime.h"
#include "kit/accounts/LoginObject.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URLRequest.h"

namespace brenvold {

class URLConnection;
class ServerSettingsModel;

/// What the rights rules read of one app version of the catalogue.
struct CatalogueVersionFacts {
  /// "DEVELOPMENT", "REVIEW", "RELEASE" or "ARCHIVE".
  std::string releaseStatus;
  bool hasWorkflowStep = false;
  std::optional<std::string> assigneeUuid;
  /// The version's allowed app-store operations as a bit set.
  std::uint64_t allowedAppstoreOperations = 0;
};

/// One user's session as the older HTTP client, its login handlers and its loaders see it: the
/// configuration, request preparation and response check, the user's catalogue, and the newer
/// session's state. Each user's session implements it and hands it to the handlers it makes;
/// `NullOlderClientSession` is the session of nobody. Main thread only.
class OlderClientSession {
 public:
  /// The connection timeout in seconds without a configuration, and of the session of nobody.
  static constexpr double kDefaultConnectionTimeout = 60.0;

  virtual ~OlderClientSession() = default;

  /// A token of the user's session: the requests made for it end unanswered once the user has left.
  virtual UserLifetime::Token token() const = 0;
  /// The configuration's connection timeout in seconds.
  virtual double connectionTimeout() const = 0;
  /// The login handler's server URL; none without a session.
  virtual std::optional<std::string> serverUrl() const = 0;
  /// Adds the device headers (bound to the session's server) and the user agent.
  virtual void prepareUrlRequest(platform::URLRequest& request) const = 0;
  /// Whether an answer succeeded (`OlderAnswerKind::model`; the login handler's judgement when
  /// there is one). With `logout`, a failing answer of a signed-in session ends it.
  virtual bool checkResponse(const URLConnection& connection, bool logout) = 0;
  /// The push token in lower-case hexadecimal, as it is now.
  virtual std::optional<std::string> apnToken() const = 0;
  virtual std::shared_ptr<ServerSettingsModel> serverSettings() const = 0;
  /// The server's review workflow is active.
  virtual bool reviewWorkflowActive() const = 0;
  /// Calls `test` on the versions of the held app list, development ones first, then those of
  /// every review step, then released ones, and answers YES at the first that passes; NO without
  /// a list.
  virtual bool anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const = 0;
  /// The device is to be forgotten (the server no longer knows it): sets the settings' reset
  /// flag and returns to the login screen, where the device's keychain items are cleared.
  virtual void resetDeviceAndReturnToLogin() = 0;

  // The newer session's state.
  /// A device key is stored and no shared-device user login is pending.
  virtual bool isLoggedInManaged() const = 0;
  virtual bool isShared() const = 0;
  virtual bool needsSharedDeviceLogin() const = 0;
  virtual bool isEnrolled() const = 0;
  /// Ends the newer session: file-share clean-up, then a server logout nobody waits for.
  virtual void logoutModernSession() = 0;
  /// Hands the raw current-authorization answer to the newer session.
  virtual void initCurrentAuthorizationLoadedWithData(const platform::Data& data) = 0;
  /// The login body for a user-and-password login.
  virtual brenvoldkit::LoginObject createLoginObject(const std::optional<std::string>& user,
                                                     const std::optional<std::string>& password,
                                                     const std::optional<std::string>& termsType,
                                                     std::optional<std::int64_t> termsVersion) const = 0;
  /// The uuid of the signed-in user of the current authorization.
  virtual std::optional<std::string> currentUserUuid() const = 0;
};

}  // namespace brenvold
