// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/accounts/UserInfoWrapper.h"
#include "kit/catalog/AppDeployment.h"
#include "kit/devices/AppVersionModelProtocol.h"
#include "kit/devices/Device.h"
#include "kit/devices/InstalledApp.h"
#include "kit/devices/PushDevice.h"

namespace brenvold {

/// What the login, catalogue and store screens ask of the newer session state (the enrolled
/// device's record, the signed-in user's authorization, the push-device record, the
/// data-collection notice). Main run loop only.
class NewerSession {
 public:
  using Version = std::shared_ptr<brenvoldkit::AppVersionModelProtocol>;
  using DeviceLoadedHandler = std::function<void(std::shared_ptr<brenvoldkit::Device>)>;
  using AuthorizationHandler = std::function<void(std::shared_ptr<brenvoldkit::UserInfoWrapper>)>;

  /// Posted when the device's record has brought the installed apps.
  static constexpr const char* kInstalledAppsLoadedNotification = "InstalledAppsLoadedNotification";

  virtual ~NewerSession() = default;

  // Device.
  virtual bool isShared() const = 0;
  virtual bool needsSharedDeviceLogin() const = 0;
  /// The enrolled device's record; none before it was loaded.
  virtual std::shared_ptr<brenvoldkit::Device> deviceRecord() const = 0;
  /// Loads the device's record and hands it to `handler` (none on failure). Not enrolled or no
  /// device uuid: nothing is requested and the handler is not called.
  virtual void loadDeviceWithDeviceLoadedHandler(DeviceLoadedHandler handler) = 0;
  /// Takes the device's record (after a login) as the list of installed apps.
  virtual void installedAppsRefreshed(std::shared_ptr<brenvoldkit::Device> device) = 0;
  /// Whether a shared device's sign-in countdown is due; answers true once per sign-in.
  virtual bool takeSharedLoginCountdown() = 0;
  virtual std::string mainBundleVersion() const = 0;

  // Installations and the push-device record.
  virtual std::optional<brenvoldkit::InstalledApp> installedApp(
      const brenvoldkit::AppVersionModelProtocol& sameAppAs) const = 0;
  virtual void hasInstalledWithAppVersion(const brenvoldkit::AppVersionModelProtocol& version) = 0;
  /// Counts `version` as installing until the device's record reports it.
  virtual void addInstallingApp(const Version& version) = 0;
  /// Sends the deployment of the version; the completion gets the server's record, or none on
  /// failure and once the user whose session this is has left.
  virtual void createAppDeployment(const Version& forAppVersion,
                                   std::function<void(std::shared_ptr<brenvoldkit::AppDeployment>)> completion) = 0;
  /// The push-device record; none before it was fetched or registered.
  virtual std::shared_ptr<brenvoldkit::PushDevice> pushDeviceRecord() const = 0;
  /// Takes the server's answer to a change of the push-device record.
  virtual void pushDeviceUpdated(std::shared_ptr<brenvoldkit::PushDevice> serverDevice) = 0;

  // Authorization.
  virtual const std::shared_ptr<brenvoldkit::UserInfoWrapper>& currentAuthorization() const = 0;
  virtual void currentAuthorizationLoaded(std::shared_ptr<brenvoldkit::UserInfoWrapper> authorization,
                                          AuthorizationHandler completion) = 0;

  // The data-collection notice.
  virtual bool shouldShowDataCollectionScreen() const = 0;
  virtual const std::string& dataCollectionText() const = 0;
  /// The user agreed to the notice; with `dontShowAgain` it comes back only when its text changes.
  virtual void dataCollectionNoticeAgreed(bool dontShowAgain) = 0;
};

}  // namespace brenvold
