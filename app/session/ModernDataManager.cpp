// SPDX-License-Identifier: Apache-2.0
#include "app/session/ModernDataManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/config/HashType.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/session/CatalogueVersion.h"
#include "app/support/DeviceUtility.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "kit/accounts/AuthenticationApi.h"
#include "kit/accounts/CurrentAuthorizationApi.h"
#include "kit/catalog/AppDeployApi.h"
#include "kit/devices/DeviceApi.h"
#include "kit/devices/PushDeviceApi.h"
#include "kit/education/EducationApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonCoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextCompare.h"

namespace brenvold {
namespace {

/// Notes an entry of the installing list in the set of its uuids (or the count of those without).
void indexInstalling(const NewerSession::Version& version, std::unordered_set<std::string>& uuids,
                     std::size_t& withoutUuid) {
  // A null entry stays in the list itself but is left out of both the set and the count, so it has
  // no effect on what `isListedAsInstalling` answers.
  if (!version) return;
  if (auto uuid = version->uuid()) {
    uuids.insert(std::move(*uuid));
  } else {
    // Entries without a uuid can't be told apart, so just their number is kept. One of them is
    // enough to make `isListedAsInstalling` answer true for a version that has no uuid either.
    ++withoutUuid;
  }
}

using brenvoldkit::AppVersionModelProtocol;
using brenvoldkit::Device;
using brenvoldkit::PushDevice;
using SharedStatus = brenvoldkit::Device::SharedDeviceStatus;
namespace status = installation_status;

constexpr const char* kJsonContentType = "application/json; charset=utf-8";

/// The device key and uuid, each bound to the enrolment server and to the session's server.
platform::OriginBoundHeaderFields deviceHeaderFields(const AppSettings::DeviceCredentials& credentials,
                                                     const std::optional<std::string>& sessionServer) {
  // Collects the distinct origins first. If both texts name the same server there is one origin,
  // and key and uuid give two fields; with two different servers they give four.
  std::vector<platform::URL> origins;
  for (const auto& text : {credentials.serverUrl, sessionServer}) {
    if (!nonEmptyText(text)) continue;
    auto url = platform::URL::fromString(*text);
    // A text that doesn't parse, or has no host, adds no origin. With no origin left the result is
    // empty, so the key and uuid go into no header at all rather than into an unbound one.
    if (!url || !url->host()) continue;
    if (std::find(origins.begin(), origins.end(), *url) == origins.end()) origins.push_back(*url);
  }
  platform::OriginBoundHeaderFields fields;
  const std::pair<std::string_view, const std::optional<std::string>*> headers[] = {
      {URLRequestUserAgent::kDeviceKeyHeader, &credentials.key},
      {URLRequestUserAgent::kDeviceUuidHeader, &credentials.uuid}};
  for (const auto& [name, value] : headers) {
    if (!nonEmptyText(*value)) continue;
    for (const auto& origin : origins) fields.push_back({std::string(name), **value, origin});
  }
  return fields;
}

/// `candidate` orders after `version` with runs of digits compared as numbers.
bool isNewer(const std::string& candidate, const std::string& version) {
  // "1.10" is newer than "1.9" here because 10 is compared with 9, where plain text order would
  // say the opposite. Equal versions give false.
  return platform::compareNumeric(candidate, version) == std::strong_ordering::greater;
}

}  // namespace

std::optional<InstallationDetectionSource> installationDetectionSource(std::int64_t rawValue) {
  // The range is checked before the cast, so 0, 1 and 2 convert while -1 or 3 gives an empty
  // optional instead of an enum value nobody expects.
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return static_cast<InstallationDetectionSource>(rawValue);
}

// The disclaimer text is fetched once and kept, so the digest stored on agreement and the digest
// compared later by the same object are taken from the same text.
ModernDataManager::ModernDataManager(std::shared_ptr<AppSettings> settings, UserLifetime::Token user,
                                     std::shared_ptr<Run> run)
    : settings_(std::move(settings)),
      user_(std::move(user)),
      run_(std::move(run)),
      dataCollectionText_(localizedStringForKey("Data collection disclaimer")) {}

// MARK: enrolment and shared-device state

bool ModernDataManager::isEnrolled() const {
  platform::RunLoop::assertMainThread();
  auto store = settings();
  // Enrolment is judged by the stored key alone, not by whether the device record has been loaded.
  // An absent store or an empty key means not enrolled.
  return store && nonEmptyText(store->managedDeviceKey());
}

std::optional<SharedStatus> ModernDataManager::sharedStatus() const {
  // Empty in two cases: no record has been loaded, or the loaded record carries no shared status.
  // Callers that must tell them apart have to look at `managedDevice_.device` too.
  return managedDevice_.device ? managedDevice_.device->sharedDeviceStatus : std::nullopt;
}

bool ModernDataManager::isShared() const {
  platform::RunLoop::assertMainThread();
  auto status = sharedStatus();
  // An enrolled device whose status is still unknown counts as not shared, so the answer can
  // change once the record arrives.
  return isEnrolled() && status && *status != SharedStatus::notShared;
}

bool ModernDataManager::needsSharedDeviceLogin() const {
  platform::RunLoop::assertMainThread();
  // An empty optional compares unequal to a value, so a device without a known status needs no
  // shared login.
  return isEnrolled() && sharedStatus() == SharedStatus::sharedUserNotLoggedIn;
}

// Already true for an enrolled device whose record hasn't been loaded. `shouldPerformManagedLogin`
// is stricter and waits for that record.
bool ModernDataManager::isLoggedInManaged() const { return isEnrolled() && !needsSharedDeviceLogin(); }

bool ModernDataManager::shouldPerformManagedLogin() const {
  platform::RunLoop::assertMainThread();
  // The record must be there, but its shared status may be missing: an empty status differs from
  // `sharedUserNotLoggedIn`, so an enrolled device without one gets the managed login.
  return isEnrolled() && managedDevice_.device && sharedStatus() != SharedStatus::sharedUserNotLoggedIn;
}

// Turns true again after a failed load, because the load handler then stores a null record.
bool ModernDataManager::shouldLoadManagedDevice() const { return isEnrolled() && !managedDevice_.device; }

// MARK: URL session

platform::URLSessionConfiguration ModernDataManager::makeSessionConfiguration() const {
  platform::RunLoop::assertMainThread();
  auto configuration = platform::URLSessionConfiguration::defaultConfiguration();
  configuration.httpAdditionalHeaders.setValue(kJsonContentType, "Content-Type");
  configuration.httpAdditionalHeaders.setValue(kJsonContentType, "Accept");
  // Read for each request: a key stored while the session lives (the login's enrolment lookup)
  // goes with the requests after it, also once the session's cookie is gone.
  auto coordinator = dataManager();
  // The settings are held weakly, so a living session doesn't keep them alive. The server URL,
  // unlike the credentials, is captured once: a changed URL reaches the header source when the
  // session is recreated, for instance through `reinitUrlSession`.
  configuration.originBoundHeaderSource = [settings = std::weak_ptr<AppSettings>(settings()),
                                           server = coordinator ? coordinator->serverUrl() : std::nullopt] {
    auto store = settings.lock();
    return store ? deviceHeaderFields(store->storedDeviceCredentials(), server) : platform::OriginBoundHeaderFields{};
  };
  return configuration;
}

// Puts the same bound fields on a single request. Both the credentials and the server URL are read
// at the moment of the call, while a session's header source keeps the URL it was created with.
void ModernDataManager::addDeviceHeaders(platform::URLRequest& request) const {
  platform::RunLoop::assertMainThread();
  auto store = settings();
  if (!store) return;
  auto coordinator = dataManager();
  // The list is a temporary that lives for the whole loop and belongs to nobody else, so its
  // fields can be moved into the request.
  for (auto& field :
       deviceHeaderFields(store->storedDeviceCredentials(), coordinator ? coordinator->serverUrl() : std::nullopt)) {
    request.addOriginBoundHeaderField(std::move(field));
  }
}

void ModernDataManager::reinitUrlSession() {
  platform::RunLoop::assertMainThread();
  // The new session is in place before the old one is cancelled, so code that runs because of the
  // cancellation finds the replacement. Requests still open on the old session are cut off.
  auto replaced = std::move(session_);
  session_ = platform::URLSession::create(makeSessionConfiguration(), &platform::DispatchQueue::main());
  if (replaced) replaced->invalidateAndCancel();
}

std::shared_ptr<platform::URLSession> ModernDataManager::sessionCreatingIfNeeded() {
  platform::RunLoop::assertMainThread();
  if (!session_) session_ = platform::URLSession::create(makeSessionConfiguration(), &platform::DispatchQueue::main());
  return session_;
}

void ModernDataManager::end() {
  platform::RunLoop::assertMainThread();
  // The pointer is kept after the cancellation. `sessionCreatingIfNeeded` therefore hands out the
  // cancelled session and doesn't open a fresh one for a user whose time is over.
  if (session_) session_->invalidateAndCancel();
}

// MARK: managed-device record

void ModernDataManager::loadDeviceWithDeviceLoadedHandler(DeviceLoadedHandler handler) {
  platform::RunLoop::assertMainThread();
  auto store = settings();
  if (!store) return;
  auto uuid = store->managedDeviceUuid();
  // Without a store, a uuid and a non-empty key there is nothing to ask for, and the handler isn't
  // called. A user who has left is treated differently: that path answers the handler with null.
  if (!uuid || !nonEmptyText(store->managedDeviceKey())) return;
  // Nothing more is asked for a user who has left.
  if (!user_.current()) {
    if (handler) handler(nullptr);
    return;
  }
  // While a logout is unanswered the load is parked in the run's shared queue, which the last
  // logout answer empties. The closure holds the manager, the user's token and the handler, so the
  // wait can outlast the caller.
  if (run_->unansweredLogouts > 0) {
    run_->afterLogout.emplace_back([self = shared_from_this(), token = user_, handler = std::move(handler)]() mutable {
      // The user who asked left meanwhile: nothing more is asked for that user.
      if (!token.current()) {
        if (handler) handler(nullptr);
        return;
      }
      // Starts again from the top, so the credentials are read anew. If a callback earlier in the
      // queue has begun another logout, the count is above zero again and the load is parked once
      // more.
      self->loadDeviceWithDeviceLoadedHandler(std::move(handler));
    });
    return;
  }
  brenvoldkit::DeviceApi::get(*uuid,
                              [self = shared_from_this(), token = user_, handler = std::move(handler)](auto result) {
                                // Checked before anything is stored, so an answer that arrives
                                // after the user has left can't replace the device record.
                                if (!token.current()) {
                                  if (handler) handler(nullptr);
                                  return;
                                }
                                // A failed request becomes a null device and overwrites the
                                // earlier record. The device's status is then unknown until a
                                // later load succeeds.
                                auto device = result ? std::make_shared<Device>(std::move(result).value()) : nullptr;
                                self->managedDevice_.device = device;
                                if (handler) handler(device);
                              });
}

// MARK: utilities

std::string ModernDataManager::mainBundleVersion() const {
  platform::RunLoop::assertMainThread();
  return platform::Bundle::main().buildVersion().value_or("");
}

const std::string& ModernDataManager::deviceModelIdentifier() {
  // A function-local static is initialised once, on first use, so the hardware is asked a single
  // time and the returned reference stays valid while the process runs.
  static const std::string identifier = platform::DeviceInfo::hardwareModelIdentifier();
  return identifier;
}

// MARK: installation detection and app deployments

bool ModernDataManager::hasExtendedSubscription() const {
  return extendedSubscription_.get([this] {
    auto coordinator = dataManager();
    // A missing coordinator and an unknown server capability both count as no subscription.
    return coordinator && coordinator->versionHasExtendedPushSubscription().value_or(false);
  });
}

InstallationDetectionResult ModernDataManager::detectInstallationStatusOfAppVersion(const Version& version) {
  platform::RunLoop::assertMainThread();
  // The subscription check comes before enrolment, so even an enrolled device reports `unknown`
  // with an undetermined source if the server lacks the feature.
  if (!version || !hasExtendedSubscription()) return {status::unknown, InstallationDetectionSource::undetermined};
  // Enrolment decides which evidence counts: the device record for an enrolled device, the push
  // subscriptions for others. The two are not mixed within one answer.
  if (isEnrolled()) return {deviceInstallationStatus(version), InstallationDetectionSource::managedDevice};
  return {isSubscribedToAppVersion(*version), InstallationDetectionSource::pushSubscription};
}

InstallationStatus ModernDataManager::deviceInstallationStatus(const Version& version) {
  platform::RunLoop::assertMainThread();
  if (!version) return status::notInstalled;
  // The installed version is looked up before the installing list. A version that has finished
  // installing but still sits in that list is thus reported as installed.
  if (deviceHasInstalledVersion(*version)) return status::installed;
  if (isListedAsInstalling(version->uuid())) return status::installing;
  // For a "PUBLIC" entry the app's presence under the same bundle id is enough, whatever version
  // is on the device. Other types need the exact match tried above.
  if (catalogueType(*version) == "PUBLIC" && installedApp(*version)) return status::installed;
  // This call can change state: a version found to be in progress is added to the installing list.
  // That is why the status query isn't const.
  return managedAppInstallationStatus(version) == status::installing ? status::installing : status::notInstalled;
}

InstallationStatus ModernDataManager::managedAppInstallationStatus(const Version& version) {
  platform::RunLoop::assertMainThread();
  if (!version || !managedDevice_.device) return status::notInstalled;
  const auto bundleId = version->bundleId();
  const auto* app = bundleId ? deviceApps_.managedApp(managedDevice_.device, *bundleId) : nullptr;
  if (!app || !app->status) return status::notInstalled;
  using brenvoldkit::ManagedAppStatus;
  auto appStatus = *app->status;
  // `unknown` is grouped with the running states, so a managed app in that state is shown as
  // installing. Statuses outside these three mean not installed.
  if (appStatus != ManagedAppStatus::installing && appStatus != ManagedAppStatus::updating &&
      appStatus != ManagedAppStatus::unknown) {
    return status::notInstalled;
  }
  // Once listed, the version is answered by the list lookup in `deviceInstallationStatus` until
  // the list is replaced. The check keeps repeated queries from adding it again.
  if (!isListedAsInstalling(version->uuid())) addToInstalling(version);
  return status::installing;
}

void ModernDataManager::setInstallingApps(std::vector<Version> versions) {
  // The list, the uuid set and the count describe the same entries and must change together. Both
  // indexes are emptied before the rebuild, or entries of the old list would still be found.
  managedDevice_.installingApps = std::move(versions);
  installingUuids_.clear();
  installingWithoutUuid_ = 0;
  for (const auto& version : managedDevice_.installingApps)
    indexInstalling(version, installingUuids_, installingWithoutUuid_);
}

void ModernDataManager::addToInstalling(const Version& version) {
  // Duplicates aren't filtered here: the same uuid twice gives two list entries but one element in
  // the set.
  managedDevice_.installingApps.push_back(version);
  indexInstalling(version, installingUuids_, installingWithoutUuid_);
}

bool ModernDataManager::isListedAsInstalling(const std::optional<std::string>& uuid) const {
  // Answers from the index without walking the list. Without a uuid, the question becomes whether
  // some listed entry lacks one as well.
  return uuid ? installingUuids_.contains(*uuid) : installingWithoutUuid_ > 0;
}

std::optional<brenvoldkit::InstalledApp> ModernDataManager::installedApp(
    const AppVersionModelProtocol& sameAppAs) const {
  platform::RunLoop::assertMainThread();
  if (!managedDevice_.device) return std::nullopt;
  const auto bundleId = sameAppAs.bundleId();
  const auto* app = bundleId ? deviceApps_.installedApp(managedDevice_.device, *bundleId) : nullptr;
  // The app is copied out, so the caller's result doesn't depend on the lookup's pointer staying
  // valid when the device record is replaced.
  return app ? std::optional(*app) : std::nullopt;
}

bool ModernDataManager::deviceHasInstalledVersion(const AppVersionModelProtocol& version) const {
  platform::RunLoop::assertMainThread();
  if (!managedDevice_.device) return false;
  const auto bundleId = version.bundleId();
  return bundleId && deviceApps_.hasInstalledVersion(managedDevice_.device, *bundleId, version.version());
}

AppInstallationDetectionResult ModernDataManager::detectInstalledVersionForApp(const Version& version) {
  platform::RunLoop::assertMainThread();
  // The app's uuid is required up front, for enrolled devices too, although it is used just in the
  // subscription branch below.
  if (!version || !version->appUuid() || !hasExtendedSubscription()) {
    return {std::nullopt, std::nullopt, InstallationDetectionSource::undetermined};
  }
  if (isEnrolled()) {
    // At most one of the first two fields is filled: the version text for a managed device, the
    // subscribed version's uuid otherwise. The source tells the caller which to read.
    return {std::nullopt, detectInstalledVersionOf(*version), InstallationDetectionSource::managedDevice};
  }
  return {subscribedToVersionOfAppWithUuid(*version->appUuid()), std::nullopt,
          InstallationDetectionSource::pushSubscription};
}

std::optional<std::string> ModernDataManager::detectInstalledVersionOf(const AppVersionModelProtocol& version) const {
  platform::RunLoop::assertMainThread();
  auto app = installedApp(version);
  if (!app) return std::nullopt;
  // The installed app's own version text is used for "NATIVE" entries alone. For other types the
  // app's presence is what counts, and the version asked about is returned as it is.
  if (catalogueType(version) == "NATIVE") return app->version;
  return version.version();
}

bool ModernDataManager::checkInstalledOrSubscribedVersionIsNewerThanWithAppVersion(
    const AppVersionModelProtocol& version) const {
  platform::RunLoop::assertMainThread();
  auto own = version.version();
  if (!own) return false;
  if (auto appUuid = version.appUuid()) {
    // A subscription takes precedence over the device record. It holds a uuid, so the catalogue
    // has to be searched for the matching version text before anything can be compared.
    if (auto subscribed = subscribedToVersionOfAppWithUuid(*appUuid)) {
      auto coordinator = dataManager();
      auto versions =
          coordinator ? coordinator->versionsOfApp(*appUuid) : std::vector<std::shared_ptr<CatalogueVersion>>{};
      auto match =
          std::find_if(versions.begin(), versions.end(), [&](const auto& v) { return v && v->uuid() == subscribed; });
      if (match != versions.end()) {
        // This comparison is final even when it is false; the device isn't asked afterwards. The
        // code falls through when the subscribed version isn't in the catalogue or has no version
        // text.
        if (auto text = (*match)->version()) return isNewer(*text, *own);
      }
    }
  }
  // For a "NATIVE" app with "1.10" installed and "1.9" asked about, this gives true. For other
  // types `detectInstalledVersionOf` returns the asked version itself, which isn't newer than
  // itself, so the answer is false.
  auto installed = detectInstalledVersionOf(version);
  return installed && isNewer(*installed, *own);
}

void ModernDataManager::refreshInstalledApps() {
  platform::RunLoop::assertMainThread();
  loadDeviceWithDeviceLoadedHandler([weak = weak_from_this()](std::shared_ptr<Device> device) {
    if (auto self = weak.lock()) self->installedAppsRefreshed(std::move(device));
  });
}

void ModernDataManager::installedAppsRefreshed(std::shared_ptr<Device> device) {
  platform::RunLoop::assertMainThread();
  // After a failed load the installing list stays as it was and no notification is posted.
  if (!device) return;
  // The fresh record replaces what was noted as installing. The list is emptied before the
  // coordinator is told, so statuses worked out from there rest on the new record; apps still in
  // progress are listed again when next queried.
  setInstallingApps({});
  if (auto coordinator = dataManager()) {
    coordinator->installedAppsConfirmed();
    if (coordinator->hasApplicationList()) coordinator->validateActionTypes();
  }
  // The closure owns the manager because the notification carries a raw pointer to it as sender,
  // which must still be valid when the block runs.
  postToMain([self = shared_from_this()] {
    platform::NotificationCenter::defaultCenter().post(kInstalledAppsLoadedNotification, self.get());
  });
}

void ModernDataManager::createAppDeployment(
    const Version& forAppVersion, std::function<void(std::shared_ptr<brenvoldkit::AppDeployment>)> completion) {
  platform::RunLoop::assertMainThread();
  // An entry without both uuids can't be deployed: nothing is sent and the completion isn't
  // called. For a user who has left, the completion gets null.
  if (!forAppVersion || !forAppVersion->uuid() || !forAppVersion->appUuid()) return;
  if (!user_.current()) {
    if (completion) completion(nullptr);
    return;
  }
  auto device = platform::DeviceInfo::current();
  brenvoldkit::AppDeployment deployment;
  deployment.versionUuid = forAppVersion->uuid();
  deployment.deviceModel = device.model;
  deployment.deviceDetailedModel = deviceModelIdentifier();
  deployment.deviceName = device.name;
  deployment.deviceOsVersion = device.systemVersion;
  auto store = settings();
  // Stays empty on a device without a stored uuid; the deployment is sent all the same.
  deployment.deviceUuid = store ? store->managedDeviceUuid() : std::nullopt;
  deployment.platform = "IOS";
  // The answer is the user's: once the user has left, the completion gets none.
  brenvoldkit::AppDeployApi::create(
      deployment, *forAppVersion, [completion = std::move(completion), token = user_](auto result) {
        // Failure and a user who has meanwhile left look the same to the completion: both give
        // null.
        if (!completion) return;
        completion(result && token.current() ? std::make_shared<brenvoldkit::AppDeployment>(std::move(result).value())
                                             : nullptr);
      });
}

// MARK: push device

void ModernDataManager::initPushDeviceWithApnToken(const std::string& token) {
  // Builds the record in memory only and sends nothing; `retrieveOrRegisterPushDevice` does that
  // later. An existing record is replaced as a whole, including the uuid it had received from the
  // server.
  platform::RunLoop::assertMainThread();
  auto device = std::make_shared<PushDevice>();
  device->uuid = std::nullopt;
  device->token = token;
  device->providerType = "APNS";
  device->vendor = "Apple";
  // The device's identifier is read when the record is sent (`nameThisDevice`).
  device->user = std::string();
  auto info = platform::DeviceInfo::current();
  device->osVersion = info.systemVersion;
  device->model = info.model;
  device->name = std::string();
  device->appPackageName = platform::Bundle::main().bundleIdentifier();
  device->appVersion = mainBundleVersion();
  if (auto locale = DeviceUtility::currentLocale()) {
    auto bar = locale->find('_');
    // "en_US_POSIX" has underscores at 2 and 5, giving language "en" and country "US" (length 5 -
    // 2 - 1). In "de_CH" the second search finds nothing, the length becomes huge and `substr`
    // cuts it at the end: "CH". For plain "en" the whole text is the language and the country
    // stays unset.
    device->language = locale->substr(0, bar);
    if (bar != std::string::npos) device->country = locale->substr(bar + 1, locale->find('_', bar + 1) - bar - 1);
  }
  device->badge = 0;
  device->attributes.clear();
  pushDevice_ = std::move(device);
}

void ModernDataManager::didSetApnToken(const std::string& token) {
  platform::RunLoop::assertMainThread();
  // Changes the local record without sending it; the token travels with the next request made from
  // that record. Before the record exists the call has no effect.
  if (pushDevice_) pushDevice_->token = token;
}

std::optional<std::string> ModernDataManager::storedPushDeviceUuid() const {
  platform::RunLoop::assertMainThread();
  auto user = currentAuthorization_ && currentAuthorization_->user ? currentAuthorization_->user->uuid : std::nullopt;
  auto coordinator = dataManager();
  auto server = coordinator ? coordinator->serverUrl() : std::nullopt;
  auto store = settings();
  // A registration is kept per server and per user, so both must be known. Another user on the
  // same device, or the same user on another server, finds no uuid here and gets a registration of
  // their own.
  if (!user || !server || !store) return std::nullopt;
  const auto& stored = store->pushDeviceUuids();
  auto perServer = stored.find(*server);
  if (perServer == stored.end()) return std::nullopt;
  auto uuid = perServer->second.find(*user);
  if (uuid == perServer->second.end()) return std::nullopt;
  return uuid->second;
}

void ModernDataManager::rememberPushDeviceUuid(const PushDevice& of) {
  platform::RunLoop::assertMainThread();
  auto user = currentAuthorization_ && currentAuthorization_->user ? currentAuthorization_->user->uuid : std::nullopt;
  auto coordinator = dataManager();
  auto server = coordinator ? coordinator->serverUrl() : std::nullopt;
  if (!user || !server) return;
  auto store = settings();
  // The map is copied, changed and written back whole, so entries of other servers and users
  // survive.
  auto uuids = store ? store->pushDeviceUuids() : AppSettings::PushDeviceUuids{};
  auto& perServer = uuids[*server];
  if (of.uuid) {
    perServer[*user] = *of.uuid;
  } else {
    // A record without a uuid removes the entry, so the next `retrieveOrRegisterPushDevice`
    // registers anew. An empty map left for the server does no harm, since the lookup by user then
    // finds nothing.
    perServer.erase(*user);
  }
  if (store) store->setPushDeviceUuids(std::move(uuids));
}

void ModernDataManager::nameThisDevice(PushDevice& record) const {
  // Read now, not when the user's session began: the enrolment lookup of the login may have stored
  // a uuid since, and a device reset may have forgotten the one stored then.
  auto store = settings();
  record.deviceIdentifier = store ? store->managedDeviceUuid() : std::nullopt;
}

// Works on the record passed in: the device identifier and the app's own subscription are written
// into it before it is sent, and they stay there whether or not the request succeeds.
void ModernDataManager::createPushDevice(PushDevice& device) {
  if (!user_.current()) return;
  nameThisDevice(device);
  addOwnSubscription(device);
  brenvoldkit::PushDeviceApi::create(
      device, [self = shared_from_this(), token = user_](const std::shared_ptr<PushDevice>& created) {
        if (token.current()) self->pushDeviceCreated(created);
      });
}

void ModernDataManager::retrieveOrRegisterPushDevice() {
  platform::RunLoop::assertMainThread();
  if (!hasExtendedSubscription() || !user_.current()) return;
  // A remembered uuid leads to a fetch followed by an update, which avoids a second registration.
  // Without one, the local record is registered as new.
  if (auto uuid = storedPushDeviceUuid()) {
    brenvoldkit::PushDeviceApi::get(
        *uuid, [self = shared_from_this(), token = user_](const std::shared_ptr<PushDevice>& fetched) {
          if (token.current()) self->pushDeviceFetched(fetched);
        });
    return;
  }
  // Needs `initPushDeviceWithApnToken` to have run; without a local record there is nothing to
  // register.
  if (pushDevice_) createPushDevice(*pushDevice_);
}

void ModernDataManager::pushDeviceFetched(const std::shared_ptr<PushDevice>& serverDevice) {
  platform::RunLoop::assertMainThread();
  // A logout may have dropped the local record while the fetch was under way, and without it there
  // is nothing to compare or send.
  if (!pushDevice_ || !user_.current()) return;
  // No record came back for the remembered uuid, so the device is registered again; the new uuid
  // then takes the old one's place in the store.
  if (!serverDevice) {
    createPushDevice(*pushDevice_);
    return;
  }
  // What describes this device and app comes from the local record, as it may have changed since
  // registration. Badge and attributes aren't touched, so the server's values go back with the
  // update and reach the local record when its answer is merged.
  serverDevice->token = pushDevice_->token;
  serverDevice->providerType = pushDevice_->providerType;
  serverDevice->vendor = pushDevice_->vendor;
  serverDevice->osVersion = pushDevice_->osVersion;
  serverDevice->model = pushDevice_->model;
  serverDevice->name = pushDevice_->name;
  serverDevice->appPackageName = pushDevice_->appPackageName;
  serverDevice->appVersion = pushDevice_->appVersion;
  serverDevice->language = pushDevice_->language;
  serverDevice->country = pushDevice_->country;
  addOwnSubscription(*serverDevice);
  brenvoldkit::PushDeviceApi::update(
      *serverDevice, [self = shared_from_this(), token = user_](const std::shared_ptr<PushDevice>& updated) {
        if (token.current()) self->mergeServerPushDevice(updated);
      });
}

void ModernDataManager::pushDeviceCreated(const std::shared_ptr<PushDevice>& serverDevice) {
  platform::RunLoop::assertMainThread();
  // After a failed registration no uuid is remembered, so a later call tries to register again.
  if (!serverDevice) return;
  // The merge moves the attributes out of the answer but leaves its uuid, which the next step
  // still needs.
  mergeServerPushDevice(serverDevice);
  rememberPushDeviceUuid(*serverDevice);
}

void ModernDataManager::mergeServerPushDevice(const std::shared_ptr<PushDevice>& serverDevice) {
  platform::RunLoop::assertMainThread();
  if (!serverDevice || !pushDevice_) return;
  // The first answer gives the local record its uuid; from then on answers with another uuid are
  // dropped. With "A" stored, a late answer for "B" changes nothing.
  if (nonEmptyText(pushDevice_->uuid)) {
    if (serverDevice->uuid != pushDevice_->uuid) return;
  } else {
    pushDevice_->uuid = serverDevice->uuid;
  }
  // The server's record is made for this merge: its attributes (which may be many) are taken over,
  // not copied.
  pushDevice_->attributes = std::move(serverDevice->attributes);
  pushDevice_->badge = serverDevice->badge;
  // Merged data may change which versions count as subscribed, so the action types are checked
  // again, provided there is an application list to check.
  if (auto coordinator = dataManager(); coordinator && coordinator->hasApplicationList()) {
    coordinator->validateActionTypes();
  }
}

InstallationStatus ModernDataManager::isSubscribedToAppVersion(const AppVersionModelProtocol& version) const {
  platform::RunLoop::assertMainThread();
  auto appUuid = version.appUuid();
  auto uuid = version.uuid();
  // `unknown` means the question can't be answered, for example before the push record exists.
  // `notInstalled` is a real answer, given once the subscriptions could be read.
  if (!hasExtendedSubscription() || !appUuid || !uuid || !pushDevice_) return status::unknown;
  const auto& subscriptions = pushDevice_->subscribedApps();
  auto subscribed = subscriptions.find(*appUuid);
  if (subscribed == subscriptions.end()) return status::notInstalled;
  // An app has one subscribed version at a time. If the entry holds "v2", asking about "v1" gives
  // `notInstalled` although the app has a subscription.
  return subscribed->second == *uuid ? status::installed : status::notInstalled;
}

std::optional<std::string> ModernDataManager::subscribedToVersionOfAppWithUuid(const std::string& appUuid) const {
  platform::RunLoop::assertMainThread();
  if (!pushDevice_) return std::nullopt;
  // Most apps of a catalogue have no subscription: the lookup comes before the user's rights.
  const auto& subscriptions = pushDevice_->subscribedApps();
  auto subscribed = subscriptions.find(appUuid);
  if (subscribed == subscriptions.end() || !hasExtendedSubscription()) return std::nullopt;
  return subscribed->second;
}

bool ModernDataManager::isSubscribedToAppWithUuid(const std::string& appUuid) const {
  platform::RunLoop::assertMainThread();
  // An entry with an empty uuid counts as no subscription.
  return nonEmptyText(subscribedToVersionOfAppWithUuid(appUuid));
}

void ModernDataManager::hasInstalledWithAppVersion(const AppVersionModelProtocol& version) {
  platform::RunLoop::assertMainThread();
  auto appUuid = version.appUuid();
  auto uuid = version.uuid();
  if (!hasExtendedSubscription() || !appUuid || !uuid || !pushDevice_ || !user_.current()) return;
  // Written locally before the request goes out, so status queries see the new version at once.
  // Assigning through the key replaces the app's earlier version instead of adding a second one.
  pushDevice_->subscribedApps()[*appUuid] = *uuid;
  nameThisDevice(*pushDevice_);
  brenvoldkit::PushDeviceApi::update(
      *pushDevice_, [self = shared_from_this(), token = user_](const std::shared_ptr<PushDevice>& updated) {
        if (token.current()) self->mergeServerPushDevice(updated);
      });
}

std::pair<std::optional<std::string>, std::shared_ptr<CatalogueVersion>> ModernDataManager::ownCatalogueEntry() const {
  platform::RunLoop::assertMainThread();
  auto coordinator = dataManager();
  auto versions = coordinator ? coordinator->allAppVersionsSorted() : std::nullopt;
  if (!versions) return {std::nullopt, nullptr};
  const auto& bundle = platform::Bundle::main();
  auto bundleId = bundle.bundleIdentifier();
  auto bundleVersion = bundle.buildVersion();
  // Candidates are entries with the running app's bundle id, in the order the coordinator sorted
  // them; the fallback below relies on that order when it takes the first.
  std::vector<std::shared_ptr<CatalogueVersion>> candidates;
  for (const auto& version : *versions) {
    if (version && version->bundleId() == bundleId) candidates.push_back(version);
  }
  auto current = std::find_if(candidates.begin(), candidates.end(), [&](const auto& version) {
    auto own = version->bundleVersion();
    // An entry without a bundle version is ruled out explicitly, since two empty optionals would
    // otherwise compare equal.
    return own && own == bundleVersion;
  });
  if (current != candidates.end() && (*current)->appUuid()) return {(*current)->appUuid(), *current};
  // The running build isn't in the catalogue, but the app is. The app's uuid is returned without a
  // version: enough for `isVersionOfThisApp`, while the two subscribing methods then do nothing.
  if (!candidates.empty() && candidates.front()->appUuid()) return {candidates.front()->appUuid(), nullptr};
  return {std::nullopt, nullptr};
}

void ModernDataManager::subscribeToThisApp() {
  platform::RunLoop::assertMainThread();
  auto [appUuid, version] = ownCatalogueEntry();
  if (!appUuid || !version) return;
  std::optional<std::string> subscribed;
  if (pushDevice_) {
    auto found = pushDevice_->subscribedApps().find(*appUuid);
    if (found != pushDevice_->subscribedApps().end()) subscribed = found->second;
  }
  // Already subscribed to this version, so neither a request nor a change event is needed on a
  // repeated call.
  if (subscribed == version->uuid()) return;
  hasInstalledWithAppVersion(*version);
  // Comes after the subscription has been written, so whoever reacts to the event reads the new
  // state.
  version->postActionTypeChanged();
}

bool ModernDataManager::isVersionOfThisApp(const AppVersionModelProtocol* version) const {
  platform::RunLoop::assertMainThread();
  auto appUuid = ownCatalogueEntry().first;
  return appUuid && version && version->appUuid() == appUuid;
}

// Changes just the record passed in and sends nothing; the callers send it afterwards. The record
// is left alone when the running build has no catalogue entry with a uuid.
std::optional<std::string> ModernDataManager::addOwnSubscription(PushDevice& to) const {
  platform::RunLoop::assertMainThread();
  auto [appUuid, version] = ownCatalogueEntry();
  if (!appUuid || !version || !version->uuid()) return std::nullopt;
  to.subscribedApps()[*appUuid] = *version->uuid();
  return appUuid;
}

// MARK: authorization, teacher courses, data-collection notice

void ModernDataManager::setCurrentAuthorization(std::shared_ptr<brenvoldkit::UserInfoWrapper> authorization) {
  platform::RunLoop::assertMainThread();
  currentAuthorization_ = std::move(authorization);
  // The push record carries the user's uuid, so it follows each change of the authorization and is
  // cleared when there is none.
  if (pushDevice_) {
    pushDevice_->user =
        currentAuthorization_ && currentAuthorization_->user ? currentAuthorization_->user->uuid : std::nullopt;
  }
}

void ModernDataManager::currentAuthorizationLoaded(std::shared_ptr<brenvoldkit::UserInfoWrapper> authorization,
                                                   AuthorizationHandler completion) {
  platform::RunLoop::assertMainThread();
  // Stored before the completion runs, so code called from there already sees the new
  // authorization and role.
  setCurrentAuthorization(authorization);
  if (completion) completion(std::move(authorization));
}

void ModernDataManager::loadCurrentAuthorizationWithCurrentAuthorizationLoadedHandler(AuthorizationHandler handler) {
  platform::RunLoop::assertMainThread();
  if (!user_.current()) {
    if (handler) handler(nullptr);
    return;
  }
  brenvoldkit::CurrentAuthorizationApi::get([self = shared_from_this(), token = user_, handler = std::move(handler)](
                                                std::shared_ptr<brenvoldkit::UserInfoWrapper> loaded) {
    // An answer for a user who has left is not stored; the handler gets null and the current
    // authorization stays as it is.
    if (token.current()) return self->currentAuthorizationLoaded(std::move(loaded), handler);
    if (handler) handler(nullptr);
  });
}

void ModernDataManager::initCurrentAuthorizationLoadedWithData(const std::optional<platform::Data>& data) {
  platform::RunLoop::assertMainThread();
  if (!data) return;
  // The bytes needn't end in a zero, so the view is given their length explicitly. Missing or
  // undecodable data leaves the present authorization in place.
  auto decoded = platform::decodeJsonText<brenvoldkit::UserInfoWrapper>(
      std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  if (!decoded) return;
  setCurrentAuthorization(std::make_shared<brenvoldkit::UserInfoWrapper>(std::move(decoded).value()));
}

brenvoldkit::LoginObject ModernDataManager::createLoginObjectForUser(
    const std::optional<std::string>& user, const std::optional<std::string>& password,
    const std::optional<std::string>& acceptingTermsOfType, const std::optional<std::int64_t>& inVersion) const {
  platform::RunLoop::assertMainThread();
  brenvoldkit::LoginObject login;
  login.userName = user;
  login.password = password;
  // The organisation is filled in on a shared device alone, and comes from the authorization
  // loaded beforehand. In other cases `orgaName` stays unset.
  if (isShared() && currentAuthorization_ && currentAuthorization_->organization &&
      currentAuthorization_->organization->uniqueName) {
    login.orgaName = currentAuthorization_->organization->uniqueName;
  }
  // Acceptance needs both a type and a version; with just one of them the login is sent without
  // accepted terms.
  if (nonEmptyText(acceptingTermsOfType) && inVersion) {
    brenvoldkit::AcceptedTerm term;
    term.action = brenvoldkit::TermAction::accept;
    term.type = acceptingTermsOfType;
    term.version = *inVersion;
    login.acceptedTerms = std::vector<brenvoldkit::AcceptedTerm>{term};
  }
  return login;
}

bool ModernDataManager::hasEducationUserRole() const {
  platform::RunLoop::assertMainThread();
  if (!currentAuthorization_ || !currentAuthorization_->roles) return false;
  const auto& roles = *currentAuthorization_->roles;
  return std::any_of(roles.begin(), roles.end(), [](const auto& role) { return role.name == kEducationUserRole; });
}

void ModernDataManager::reloadTeacherCoursesWithCompletion(std::function<void()> completion) {
  platform::RunLoop::assertMainThread();
  auto uuid = currentAuthorization_ && currentAuthorization_->user ? currentAuthorization_->user->uuid : std::nullopt;
  if (!uuid || !user_.current()) {
    if (completion) completion();
    return;
  }
  brenvoldkit::EducationApi::getCourses(
      *uuid, brenvoldkit::CourseMemberType::teacher,
      [self = shared_from_this(), token = user_, completion = std::move(completion)](auto result) {
        // A failed request, or one for a user who has left, keeps the earlier course list. The
        // completion runs on these paths too, so a caller waiting for it isn't left hanging.
        if (result && token.current()) {
          auto courses = std::move(result).value();
          // Courses without a name sort as empty text and come first. Courses with equal names
          // keep the order in which the server sent them.
          std::stable_sort(courses.begin(), courses.end(),
                           [](const auto& a, const auto& b) { return a.name.value_or("") < b.name.value_or(""); });
          self->education_.teacherCourses = std::move(courses);
        }
        if (completion) completion();
      });
}

bool ModernDataManager::showTeacherView() const {
  platform::RunLoop::assertMainThread();
  return DeviceUtility::runOnIPad() && !education_.teacherCourses.empty();
}

bool ModernDataManager::shouldShowDataCollectionScreen() const {
  platform::RunLoop::assertMainThread();
  // This flag belongs to the run, which is shared beyond this object, so a notice already shown
  // isn't repeated when a manager for another user takes over the same run.
  if (run_->dataCollectionScreenShown) return false;
  auto store = settings();
  if (!store) return true;
  if (store->hidesDataCollectionHint()) return false;
  auto accepted = store->defaults().stringForKey("dontShowTermsWithSha1");
  if (!accepted) return true;
  auto digest = sha1(dataCollectionText_);
  // When in doubt the notice is shown: without a store, without a stored digest, or when no digest
  // can be computed.
  if (!digest) return true;
  // What was accepted is the text, not the notice as such. If the disclaimer's wording changes or
  // is localised differently, the digests differ and the notice appears again.
  return *digest != *accepted;
}

void ModernDataManager::logout() {
  platform::RunLoop::assertMainThread();
  if (clearFileShares_) clearFileShares_();
  // Raised before the request is sent, so a device load that starts from here on is queued until
  // the answer.
  ++run_->unansweredLogouts;
  // The request goes out on a URL session of its own, which it keeps until it is answered: the
  // user's own session is cancelled when the user's end follows, and the user's state may be gone
  // by the answer. (The kit sends on the session the user's `session()` answers.)
  auto own = std::exchange(session_,
                           platform::URLSession::create(makeSessionConfiguration(), &platform::DispatchQueue::main()));
  brenvoldkit::AuthenticationApi::logout([run = run_, session = session_](auto) {
    // With two logouts open, the first answer lowers the count from 2 to 1 and stops; the second
    // reaches 0 and runs the queue. The result isn't looked at, so a failed logout releases the
    // waiting loads as well.
    if (--run->unansweredLogouts > 0) return;
    // The queue is emptied before its entries run, so a callback that queues something again adds
    // to a fresh list and doesn't disturb this loop.
    for (auto& next : std::exchange(run->afterLogout, {})) next();
  });
  // Puts the user's session back. The temporary one lives on in the closure above until the logout
  // is answered.
  session_ = std::move(own);
  // Nothing of the user who leaves may be seen by the next one (the invitation check reads the
  // authorization; the courses and the push registration are per user).
  pushDevice_.reset();
  // The push record is already gone, so this clears the authorization alone. Push answers still
  // under way find no local record and are ignored.
  setCurrentAuthorization(nullptr);
  resetTeacherCourses();
}

std::shared_ptr<brenvoldkit::Device> ModernDataManager::deviceRecord() const { return managedDevice_.device; }

bool ModernDataManager::takeSharedLoginCountdown() {
  platform::RunLoop::assertMainThread();
  // Reads and clears the flag in one step, so one due countdown is handed out once.
  return std::exchange(sharedLoginCountdownDue_, false);
}

void ModernDataManager::addInstallingApp(const Version& version) {
  platform::RunLoop::assertMainThread();
  addToInstalling(version);
}

std::shared_ptr<brenvoldkit::PushDevice> ModernDataManager::pushDeviceRecord() const { return pushDevice_; }

const std::string& ModernDataManager::dataCollectionText() const { return dataCollectionText_; }

void ModernDataManager::dataCollectionNoticeAgreed(bool dontShowAgain) {
  platform::RunLoop::assertMainThread();
  // Set whether or not the box was ticked, so the notice stays away for the rest of this run. The
  // digest stored below is what carries the choice further.
  run_->dataCollectionScreenShown = true;
  if (!dontShowAgain) return;
  // Where `shouldShowDataCollectionScreen` reads it back.
  auto store = settings();
  auto digest = sha1(dataCollectionText_);
  // If no digest can be stored, the agreement counts for this run alone.
  if (!store || !digest) return;
  store->defaults().setObject(platform::PropertyList(*digest), "dontShowTermsWithSha1");
  store->defaults().synchronize();
}

}  // namespace brenvold
