// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URLRequest.h"

namespace brenvold {

class CatalogueVersion;

/// What the newer session state asks of the user's session (its server, request preparation, user
/// rights and catalogue). The user's session implements it and hands itself to its newer session
/// state; where there is none, every caller treats that as "no session".
class DataManagerProtocol {
 public:
  virtual ~DataManagerProtocol() = default;

  /// `useCategories` of the server settings loaded at login; none while no settings are held.
  virtual std::optional<bool> serverSettingsUseCategories() const = 0;
  /// The server URL of the running session; none before a login.
  virtual std::optional<std::string> serverUrl() const = 0;
  /// The branding configuration's connection timeout in seconds.
  virtual double connectionTimeout() const = 0;
  /// The older client's additions to a request (its user agent). The device headers are not the
  /// coordinator's: ModernDataManager binds them to their origins.
  virtual void prepareUrlRequest(platform::URLRequest& request) const = 0;

  /// The signed-in user's `versionHasExtendedPushSubscription`; none without a user model.
  virtual std::optional<bool> versionHasExtendedPushSubscription() const = 0;
  /// Whether an app list is held.
  virtual bool hasApplicationList() const = 0;
  /// Sends `validateActionTypes` to the held app list, if any.
  virtual void validateActionTypes() = 0;
  /// The device's record was loaded again: the installs it reports done end.
  virtual void installedAppsConfirmed() = 0;
  /// The versions of the app list's apps sorted as the catalogue sorts them, each app's versions in
  /// its order; none without an app list or apps model.
  virtual std::optional<std::vector<std::shared_ptr<CatalogueVersion>>> allAppVersionsSorted() const = 0;
  /// The versions (release, review, development) of the listed app with `appUuid`; empty when the
  /// list or the app is missing.
  virtual std::vector<std::shared_ptr<CatalogueVersion>> versionsOfApp(const std::string& appUuid) const = 0;
};

}  // namespace brenvold
