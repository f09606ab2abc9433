// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/session/AppSettings.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/DeviceAppIndex.h"
#include "app/session/NewerSession.h"
#include "app/session/ServerSettings.h"
#include "app/support/UserLifetime.h"
#include "kit/accounts/LoginObject.h"
#include "kit/accounts/UserInfoWrapper.h"
#include "kit/catalog/AppDeployment.h"
#include "kit/devices/ManagedDevice.h"
#include "kit/devices/PushDevice.h"
#include "kit/education/Education.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/URLSessionConfiguration.h"

namespace brenvold {

class CatalogueVersion;

/// Installation status shared with the catalogue models.
using InstallationStatus = std::int64_t;
namespace installation_status {
inline constexpr InstallationStatus installed = 0;
inline constexpr InstallationStatus installing = 1;
inline constexpr InstallationStatus notInstalled = 2;
inline constexpr InstallationStatus unknown = 3;
}  // namespace installation_status

/// Where a detection answer came from.
enum class InstallationDetectionSource : std::int64_t { undetermined = 0, managedDevice = 1, pushSubscription = 2 };
/// No value for any other raw value.
std::optional<InstallationDetectionSource> installationDetectionSource(std::int64_t rawValue);

struct InstallationDetectionResult {
  InstallationStatus installationStatus;
  InstallationDetectionSource source;
};

struct AppInstallationDetectionResult {
  std::optional<std::string> installedVersionUuid;
  std::optional<std::string> installedVersion;
  InstallationDetectionSource source;

  bool isInstalled() const { return installedVersionUuid.has_value() || installedVersion.has_value(); }
};

/// The newer session state of one user: the enrolled device's record as that user's session read
/// it, the user's authorization, push-device record and teacher courses, and the URL session every
/// kit request of the user runs on. Each user's session (`UserSession`) makes one and ends it with
/// the user; what the newer session keeps for the whole run is in `Run`.
///
/// Used on the main run loop only: the application's URL session delivers the kit's completions
/// on the main queue, so the continuations here run there too.
class ModernDataManager : public NewerSession, public std::enable_shared_from_this<ModernDataManager> {
 public:
  static constexpr const char* kEducationUserRole = "EDUCATION_USER";

  /// What the newer session keeps for the whole run, across its users: the server logouts not
  /// answered yet (a shared device's record is read only after them: read before, it could still
  /// name the user who just left) and whether the data-collection notice was agreed to in this run.
  struct Run {
    int unansweredLogouts = 0;
    std::vector<std::function<void()>> afterLogout;
    bool dataCollectionScreenShown = false;
  };

  /// The state of the user whose session `user` is: once that user has left, an answer stores
  /// nothing here and nothing more is sent. `settings` is the installation's settings store.
  ModernDataManager(std::shared_ptr<AppSettings> settings, UserLifetime::Token user,
                    std::shared_ptr<Run> run = std::make_shared<Run>());

  /// What this state asks of the user's session coordinator (server, app list, user rights).
  void setCoordinator(std::weak_ptr<DataManagerProtocol> coordinator) { coordinator_ = std::move(coordinator); }
  /// What clears the file-share credentials at logout (the user's file shares).
  void setFileShareClearing(std::function<void()> clear) { clearFileShares_ = std::move(clear); }
  /// The server's edition, as the current authorization tells it.
  const ServerSettings& serverSettings() const { return serverSettings_; }
  /// The teacher's courses loaded last.
  const brenvoldkit::Education& education() const { return education_; }

  /// This device's record as last loaded and the installs started on it since.
  const brenvoldkit::ManagedDevice& managedDevice() const { return managedDevice_; }
  void setDeviceRecord(std::shared_ptr<brenvoldkit::Device> device) { managedDevice_.device = std::move(device); }
  void setInstallingApps(std::vector<Version> versions);
  /// The push-device record this session registers; none before it is prepared.
  void setPushDeviceRecord(std::shared_ptr<brenvoldkit::PushDevice> device) { pushDevice_ = std::move(device); }
  /// The data-collection notice's text and whether it was shown in this run.
  void setDataCollectionText(std::string text) { dataCollectionText_ = std::move(text); }
  bool dataCollectionScreenShown() const { return run_->dataCollectionScreenShown; }
  void setDataCollectionScreenShown(bool shown) { run_->dataCollectionScreenShown = shown; }

  // Enrolment and shared-device state, computed on every read.
  bool isEnrolled() const;
  bool isShared() const override;
  bool needsSharedDeviceLogin() const override;
  bool isLoggedInManaged() const;
  bool shouldPerformManagedLogin() const;
  bool shouldLoadManagedDevice() const;

  // URL session.
  /// JSON headers as plain fields; the device key and uuid, read from the settings store each time
  /// a request is made (on any thread), bound to the enrolment server's and the session server's
  /// origins (never sent elsewhere, never across a redirect to another origin). The session server
  /// is the coordinator's at the time of the call: a login makes a new session.
  platform::URLSessionConfiguration makeSessionConfiguration() const;
  /// Adds the device headers to a request of the older path, bound the same way.
  void addDeviceHeaders(platform::URLRequest& request) const;
  /// A new session from `makeSessionConfiguration()`, delivering on the main queue; the one it
  /// replaces is invalidated.
  void reinitUrlSession();
  /// The user has left: the URL session is invalidated, its tasks cancelled, and no task of it
  /// sends anything any more.
  void end();
  const std::shared_ptr<platform::URLSession>& session() const { return session_; }
  void setSession(std::shared_ptr<platform::URLSession> session) { session_ = std::move(session); }
  /// The session, made from `makeSessionConfiguration()` when there is none yet.
  std::shared_ptr<platform::URLSession> sessionCreatingIfNeeded();

  /// Loads this device's record into `managedDevice.device` (none on failure) and hands it to
  /// `handler`. Not enrolled or no device uuid: nothing is requested and the handler is not called.
  /// An answer after the session ended is not stored; the handler gets none. While the server
  /// still has a logout to answer, the record is asked for after it: read before, a shared
  /// device's record could still name the user who just left.
  void loadDeviceWithDeviceLoadedHandler(DeviceLoadedHandler handler) override;

  std::string mainBundleVersion() const override;
  /// The machine name the kernel reports, read once per process.
  static const std::string& deviceModelIdentifier();

  // Installation detection and app deployments.
  InstallationDetectionResult detectInstallationStatusOfAppVersion(const Version& version);
  AppInstallationDetectionResult detectInstalledVersionForApp(const Version& version);
  std::optional<std::string> detectInstalledVersionOf(const brenvoldkit::AppVersionModelProtocol& version) const;
  bool checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(
      const brenvoldkit::AppVersionModelProtocol& version) const;
  InstallationStatus deviceInstallationStatus(const Version& version);
  /// May add `version` to the installing list (once).
  InstallationStatus managedAppInstallationStatus(const Version& version);
  std::optional<brenvoldkit::InstalledApp> installedApp(
      const brenvoldkit::AppVersionModelProtocol& sameAppAs) const override;
  /// Whether the managed device's record lists this very version as installed.
  bool deviceHasInstalledVersion(const brenvoldkit::AppVersionModelProtocol& version) const;
  void refreshInstalledApps();
  void installedAppsRefreshed(std::shared_ptr<brenvoldkit::Device> device) override;
  void createAppDeployment(const Version& forAppVersion,
                           std::function<void(std::shared_ptr<brenvoldkit::AppDeployment>)> completion) override;

  // Push device registration and subscriptions.
  /// A new local record with `token`; it names the device (the stored device uuid, none without
  /// one) each time it is sent, never before.
  void initPushDeviceWithApnToken(const std::string& token);
  void didSetApnToken(const std::string& token);
  void retrieveOrRegisterPushDevice();
  std::optional<std::string> storedPushDeviceUuid() const;
  void rememberPushDeviceUuid(const brenvoldkit::PushDevice& of);
  void pushDeviceFetched(const std::shared_ptr<brenvoldkit::PushDevice>& serverDevice);
  void pushDeviceCreated(const std::shared_ptr<brenvoldkit::PushDevice>& serverDevice);
  void mergeServerPushDevice(const std::shared_ptr<brenvoldkit::PushDevice>& serverDevice);
  /// The name other screens use for `mergeServerPushDevice`.
  void pushDeviceUpdated(std::shared_ptr<brenvoldkit::PushDevice> serverDevice) override {
    mergeServerPushDevice(serverDevice);
  }
  std::optional<std::string> addOwnSubscription(brenvoldkit::PushDevice& to) const;
  InstallationStatus isSubscribedToAppVersion(const brenvoldkit::AppVersionModelProtocol& version) const;
  std::optional<std::string> subscribedToVersionOfAppWithUuid(const std::string& appUuid) const;
  bool isSubscribedToAppWithUuid(const std::string& appUuid) const;
  void hasInstalledWithAppVersion(const brenvoldkit::AppVersionModelProtocol& version) override;
  /// (app uuid, current version) of this application in the catalogue, parts missing when unknown.
  std::pair<std::optional<std::string>, std::shared_ptr<CatalogueVersion>> ownCatalogueEntry() const;
  void subscribeToThisApp();
  bool isVersionOfThisApp(const brenvoldkit::AppVersionModelProtocol* version) const;

  // Authorization, teacher courses and the data-collection notice.
  const std::shared_ptr<brenvoldkit::UserInfoWrapper>& currentAuthorization() const override {
    return currentAuthorization_;
  }
  /// Also writes the user's uuid into the push device (none without one).
  void setCurrentAuthorization(std::shared_ptr<brenvoldkit::UserInfoWrapper> authorization);
  void currentAuthorizationLoaded(std::shared_ptr<brenvoldkit::UserInfoWrapper> authorization,
                                  AuthorizationHandler completion) override;
  void loadCurrentAuthorizationWithCurrentAuthorizationLoadedHandler(AuthorizationHandler handler);
  /// Decodes an authorization and sets it; data that does not decode changes nothing.
  void initCurrentAuthorizationLoadedWithData(const std::optional<platform::Data>& data);
  brenvoldkit::LoginObject createLoginObjectForUser(const std::optional<std::string>& user,
                                                    const std::optional<std::string>& password,
                                                    const std::optional<std::string>& acceptingTermsOfType,
                                                    const std::optional<std::int64_t>& inVersion) const;
  bool hasEducationUserRole() const;
  void reloadTeacherCoursesWithCompletion(std::function<void()> completion);
  void resetTeacherCourses() { education_.teacherCourses.clear(); }
  bool showTeacherView() const;
  bool shouldShowDataCollectionScreen() const override;
  /// Clears the file shares, ends the server session without waiting (the logout request goes out
  /// on a URL session of its own, which the user's end does not cancel), and drops what belongs to
  /// the user who leaves: authorization, courses and push-device record.
  void logout();

  // What the screens ask of the state above (see `NewerSession`).
  std::shared_ptr<brenvoldkit::Device> deviceRecord() const override;
  bool takeSharedLoginCountdown() override;
  /// Whether the shared-device screen starts its countdown when it next shows (set by a login on a
  /// shared device, taken by the screen).
  bool sharedLoginCountdownDue() const { return sharedLoginCountdownDue_; }
  void setSharedLoginCountdownDue(bool due) { sharedLoginCountdownDue_ = due; }
  void addInstallingApp(const Version& version) override;
  std::shared_ptr<brenvoldkit::PushDevice> pushDeviceRecord() const override;
  const std::string& dataCollectionText() const override;
  void dataCollectionNoticeAgreed(bool dontShowAgain) override;

 private:
  const std::shared_ptr<AppSettings>& settings() const { return settings_; }
  std::shared_ptr<DataManagerProtocol> dataManager() const { return coordinator_.lock(); }
  bool hasExtendedSubscription() const;
  std::optional<brenvoldkit::Device::SharedDeviceStatus> sharedStatus() const;
  /// `record`'s device identifier: the device uuid stored now.
  void nameThisDevice(brenvoldkit::PushDevice& record) const;
  void createPushDevice(brenvoldkit::PushDevice& device);
  void addToInstalling(const Version& version);
  /// Whether the installing list holds a version with that uuid (an absent one: a version without).
  bool isListedAsInstalling(const std::optional<std::string>& uuid) const;

  std::shared_ptr<AppSettings> settings_;
  UserLifetime::Token user_;
  std::shared_ptr<Run> run_;
  std::weak_ptr<DataManagerProtocol> coordinator_;
  std::string dataCollectionText_;
  std::shared_ptr<brenvoldkit::PushDevice> pushDevice_;
  brenvoldkit::ManagedDevice managedDevice_;
  /// Of `managedDevice_.device`, made on the first question about each record.
  mutable DeviceAppIndex deviceApps_;
  /// The uuids of `managedDevice_.installingApps`' versions, and how many have none: each version of
  /// the catalogue asks whether it is listed.
  std::unordered_set<std::string> installingUuids_;
  std::size_t installingWithoutUuid_ = 0;
  std::function<void()> clearFileShares_;
  std::shared_ptr<brenvoldkit::UserInfoWrapper> currentAuthorization_;
  ServerSettings serverSettings_{currentAuthorization_};
  bool sharedLoginCountdownDue_ = false;
  brenvoldkit::Education education_;
  std::shared_ptr<platform::URLSession> session_;
  ReadOncePerPass<bool> extendedSubscription_;
};

}  // namespace brenvold
