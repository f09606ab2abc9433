// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/olderclient/URLConnection.h"

namespace brenvold {

class AppVersionModel;
class ModernDataManager;
class OlderClientSession;

/// Installs native apps through the install manifest. Versions queue in `installApplications`; one
/// manifest request at a time moves the queue to `installingApplications` and hands the install
/// link of its answer to the platform. The versions stay installing until the application is active
/// again (the platform's install prompt takes the focus) or the request failed. Main thread only.
class NativeInstaller : public URLConnectionDelegate, public std::enable_shared_from_this<NativeInstaller> {
 public:
  using Versions = std::vector<std::shared_ptr<AppVersionModel>>;

  /// `session` (server URL, time-out, request preparation) outlives the installer; `newer` hears of
  /// the versions whose install link went out.
  NativeInstaller(const OlderClientSession& session, std::shared_ptr<ModernDataManager> newer)
      : session_(session), newer_(std::move(newer)) {}
  ~NativeInstaller() override;
  NativeInstaller(const NativeInstaller&) = delete;
  NativeInstaller& operator=(const NativeInstaller&) = delete;

  const Versions& installApplications() const { return installApplications_; }
  const Versions& installingApplications() const { return installingApplications_; }
  const std::shared_ptr<URLConnection>& manifestConnection() const { return manifestConnection_; }

  /// Queues a native version that is not installing yet; false with nothing done otherwise.
  bool installApp(const std::shared_ptr<AppVersionModel>& version);
  /// Queues the natively installable versions and starts a request when none runs.
  void installApplications(const Versions& versions);
  void checkAppsForInstall();
  void installNativeApplications();
  bool isInstallingApp(const AppVersionModel& version) const;
  /// Adds the version to (true) or removes it from (false) the versions being installed.
  void markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool to);
  /// The application is active again: the versions whose install link went out are done, unless
  /// their request still runs.
  void finishInstallingOnActivation();
  /// The installing versions that `done` finds installed leave the list and are announced.
  void finishInstalls(const std::function<bool(const AppVersionModel& version)>& done);
  /// Cancels the running request and forgets both lists (a new login, a logout).
  void clear();

  // The manifest connection's delegate.
  std::optional<platform::URLRequest> willSendRequest(URLConnection& connection, platform::URLRequest request,
                                                      const platform::HTTPURLResponse& redirectResponse) override;
  void didReceiveResponse(URLConnection& connection, const platform::HTTPURLResponse& response) override;
  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 private:
  static void announceVersions(const Versions& versions);

  const OlderClientSession& session_;
  std::shared_ptr<ModernDataManager> newer_;
  Versions installApplications_;
  Versions installingApplications_;
  std::shared_ptr<URLConnection> manifestConnection_;
};

}  // namespace brenvold
