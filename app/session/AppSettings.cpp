// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppSettings.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/config/ManagedConfiguration.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/DataManagerProtocol.h"
#include "app/support/Installed.h"
#include "app/support/UserDefaultsSetSaveObject.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"
#include "platform/security/Keychain.h"

namespace brenvold {
namespace {

using platform::PropertyList;

constexpr std::string_view kLogCategory = "AppSettings";

AppSettings::Text keychainRead(std::string_view account, std::string_view service) {
  return BrenvoldKeychainManager::searchPasswordForAccount(std::string(account), std::string(service), std::nullopt);
}

// Reads what propertyList writes for these uuids. Values of another type are passed over one by
// one, so a single odd entry does not cost the rest.
AppSettings::PushDeviceUuids pushDeviceUuidsFrom(const std::optional<AppSettings::Dictionary>& stored) {
  AppSettings::PushDeviceUuids uuids;
  if (!stored) return uuids;
  for (const auto& [server, users] : *stored) {
    const auto* perUser = users.getIf<AppSettings::Dictionary>();
    if (!perUser) continue;
    // The server gets its entry before its users are looked at: one whose users hold no text
    // remains as an empty map.
    auto& entry = uuids[server];
    for (const auto& [user, uuid] : *perUser) {
      if (const auto* text = uuid.getIf<std::string>()) entry[user] = *text;
    }
  }
  return uuids;
}

// Entries that are no integer are dropped, and the next setActionType writes the table back
// without them.
AppSettings::PublicAppInfos publicAppInfosFrom(const std::optional<AppSettings::Dictionary>& stored) {
  AppSettings::PublicAppInfos infos;
  if (!stored) return infos;
  for (const auto& [identifier, value] : *stored) {
    if (const auto* number = value.getIf<std::int64_t>()) infos[identifier] = *number;
  }
  return infos;
}

// Builds the nested dictionaries that pushDeviceUuidsFrom reads back. The two must change
// together, or stored uuids are lost at the next start.
PropertyList propertyList(const AppSettings::PushDeviceUuids& uuids) {
  AppSettings::Dictionary servers;
  for (const auto& [server, users] : uuids) {
    AppSettings::Dictionary perUser;
    for (const auto& [user, uuid] : users) perUser[user] = PropertyList(uuid);
    servers[server] = PropertyList(std::move(perUser));
  }
  return PropertyList(std::move(servers));
}

PropertyList propertyList(const AppSettings::PublicAppInfos& infos) {
  AppSettings::Dictionary dictionary;
  for (const auto& [identifier, type] : infos) dictionary[identifier] = PropertyList(type);
  return PropertyList(std::move(dictionary));
}

// An absent text prints as "(null)" and an empty one as nothing, so the dump tells them apart.
std::string orNull(const AppSettings::Text& text) { return text.value_or("(null)"); }

}  // namespace

// Allocated on first use and never freed, so code that still runs while the process exits can
// reach it.
Installed<std::shared_ptr<AppSettings>>& AppSettings::slot() {
  static auto* slot = new Installed<std::shared_ptr<AppSettings>>();
  return *slot;
}

std::shared_ptr<AppSettings> AppSettings::instance() {
  return slot().getOrMake(
      [] { return std::make_shared<AppSettings>(platform::UserDefaults::standard(), platform::Bundle::main()); });
}

std::shared_ptr<AppSettings> AppSettings::setInstanceForTesting(std::shared_ptr<AppSettings> settings) {
  return slot().exchange(std::move(settings));
}

// The order of the steps matters. keychainSync_ must be known before the keychain is looked at,
// since both keychain steps compare with it, and the bundle's defaults must be registered before
// the fields are filled, so that they show where nothing is stored. It must run on the main
// thread, which getBoolForKey asserts.
AppSettings::AppSettings(std::shared_ptr<platform::UserDefaults> defaults, const platform::Bundle& bundle)
    : defaults_(std::move(defaults)),
      bundlePath_(bundle.resourcePath().string()),
      bundleIdentifier_(bundle.bundleIdentifier()),
      bundleVersion_(bundle.buildVersion()) {
  if (bundleVersion_ && defaults_->stringForKey("bundleVersion") != bundleVersion_) {
    defaults_->setObject(PropertyList(*bundleVersion_), "bundleVersion");
  }

  // This text identifies the set of defaults. Fresh defaults get a new one, which differs from a
  // marker left in the keychain by an earlier installation.
  auto sync = defaults_->stringForKey("keychainSync");
  if (sync) {
    keychainSync_ = *sync;
  } else {
    keychainSync_ = platform::UUID().uuidString();
    defaults_->setObject(PropertyList(keychainSync_), "keychainSync");
  }

  // Comes before the marker is read, because items taken over bring their marker along, and the
  // check below must see it.
  adoptUnscopedKeychainItems();
  // The keychain outlived a deletion of the application: the earlier installation's device
  // credentials are not ours.
  auto marker = keychainRead(kSyncAccount, kSyncService);
  // With marker "A" in the keychain and fresh defaults that made "B", the device items are
  // deleted. Without a marker nothing is deleted, as there is nothing to compare.
  if (marker && *marker != keychainSync_) clearKeychain();

  loadSettingsBundle(bundle);
  defaults_->registerDefaults(defaultValues_);
  defaults_->synchronize();

  currentUrl_ = defaults_->stringForKey("currentUrl");
  currentUser_ = defaults_->stringForKey("currentUser");
  lastSharedUser_ = defaults_->stringForKey("lastSharedUser");
  pushDeviceUuids_ = pushDeviceUuidsFrom(defaults_->dictionaryForKey("pushDeviceUuids"));
  savePassword_ = getBoolForKey("savePassword");
  publicAppInfos_ = publicAppInfosFrom(defaults_->dictionaryForKey("publicAppInfos"));
}

// adoptUnscopedKeychainItems moves the services in this order and needs the marker's to be last,
// so a new service belongs before it.
std::vector<std::string> AppSettings::keychainServices() {
  return {BrenvoldKeychainManager::serviceName(), std::string(BrenvoldKeychainManager::kFilesService),
          std::string(kDeviceKeyService),         std::string(kDeviceUuidService),
          std::string(kServerUrlService),         std::string(kSyncService)};
}

// Does nothing when the keychain has no scope or the defaults say the items were already looked
// at. It relies on keychainSync_ being set, to tell whether a marker found is this data home's.
void AppSettings::adoptUnscopedKeychainItems() const {
  using platform::security::Keychain;
  const auto keychain = Keychain::shared();
  if (!keychain->scope() || defaults_->boolForKey(kUnscopedItemsLookedAt)) return;
  const auto unscoped = keychain->withScope(std::nullopt);
  platform::security::KeychainItem marker;
  const auto found =
      unscoped->copyMatching({std::string(kSyncService), std::string(kSyncAccount), std::nullopt}, marker);
  if (found.status != platform::security::kKeychainItemNotFound && !found.ok()) return;  // asked again next time
  // With a marker they are the data home's whose defaults hold it (another's, or an installation's
  // that is gone).
  const bool ours =
      !found.ok() || (marker.data && std::string(marker.data->begin(), marker.data->end()) == keychainSync_);
  // Starts as true so that items of another data home, which are left where they are, count as
  // looked at too and are not examined at each start.
  bool moved = true;
  // The marker goes last: what is left after a failure stays marked as before.
  if (ours) {
    for (const auto& service : keychainServices())
      moved = platform::security::moveItems(*unscoped, *keychain, service) && moved;
  }
  // Remembered only when each move succeeded. After a failure the next start goes through the
  // items again.
  if (moved) defaults_->setBool(true, kUnscopedItemsLookedAt);
}

// Collects the default values of the settings bundle into defaultValues_ for the constructor to
// register. A missing folder, an unreadable file or an unexpected structure ends it quietly,
// leaving no defaults from the bundle.
void AppSettings::loadSettingsBundle(const platform::Bundle& bundle) {
  auto folder = bundle.pathForResource("Settings", "bundle");
  if (!folder) return;
  std::ifstream file(*folder / "Root.plist", std::ios::binary);
  if (!file) return;
  // The extra parentheses around the first argument keep this a variable. Without them the line
  // would declare a function.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto root = readXmlPropertyList(text);
  const auto* top = root ? root->getIf<Dictionary>() : nullptr;
  if (!top) return;
  auto specifiers = top->find("PreferenceSpecifiers");
  const auto* entries = specifiers != top->end() ? specifiers->second.getIf<PropertyList::Array>() : nullptr;
  if (!entries) return;
  for (const auto& entry : *entries) {
    const auto* fields = entry.getIf<Dictionary>();
    if (!fields) continue;
    auto key = fields->find("Key");
    auto value = fields->find("DefaultValue");
    // An entry needs both fields to give a default. Those that only shape the settings page, such
    // as group headings, are passed over.
    if (key == fields->end() || value == fields->end()) continue;
    // Where a key occurs twice, the later entry's value wins.
    if (const auto* name = key->second.getIf<std::string>()) defaultValues_[*name] = value->second;
  }
}

// The field and the defaults are set together because currentUrl() answers from the field, which
// is filled from the defaults only at creation. A write to the defaults that goes round this
// setter is not seen until the next start.
void AppSettings::setCurrentUrl(const Text& url) {
  platform::RunLoop::assertMainThread();
  currentUrl_ = url;
  setString(*defaults_, url, "currentUrl", true);
}

void AppSettings::setCurrentUser(const Text& user) {
  platform::RunLoop::assertMainThread();
  currentUser_ = user;
  setString(*defaults_, user, "currentUser", true);
}

void AppSettings::setLastSharedUser(const Text& user) {
  platform::RunLoop::assertMainThread();
  lastSharedUser_ = user;
  setString(*defaults_, user, "lastSharedUser", true);
}

// Replaces the whole table: servers and users missing from `uuids` are dropped, so a caller that
// changes one entry passes a changed copy of pushDeviceUuids().
void AppSettings::setPushDeviceUuids(PushDeviceUuids uuids) {
  platform::RunLoop::assertMainThread();
  pushDeviceUuids_ = std::move(uuids);
  defaults_->setObject(propertyList(pushDeviceUuids_), "pushDeviceUuids");
}

std::string AppSettings::prettyPrintedPushDeviceUuids() const {
  platform::RunLoop::assertMainThread();
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [server, users] : pushDeviceUuids_) {
    // Starting from an empty object makes a server without users print as {} and not as null. The
    // reference is good only for this round, since inserting the next server may move the members.
    auto& entry = json[server] = nlohmann::ordered_json::object();
    for (const auto& [user, uuid] : users) entry[user] = uuid;
  }
  // The text is checked when it is written out, not when it is inserted, so the dump is the step
  // that can throw.
  try {
    return json.dump(2);
  } catch (const nlohmann::json::exception&) {  // text that is not UTF-8
    return "{}";
  }
}

// Off removes the key and does not store false. At the next start the field then takes the
// registered default, or false where there is none.
void AppSettings::setSavePassword(bool save) {
  platform::RunLoop::assertMainThread();
  savePassword_ = save;
  if (save) {
    defaults_->setBool(true, "savePassword");
  } else {
    defaults_->removeObjectForKey("savePassword");
  }
  defaults_->synchronize();
}

// The defaults hold the table as one value, so each change writes all of it. An identifier already
// present gets the new action type.
void AppSettings::setActionType(std::int64_t actionType, const std::string& publicAppIdentifier) {
  platform::RunLoop::assertMainThread();
  publicAppInfos_[publicAppIdentifier] = actionType;
  defaults_->setObject(propertyList(publicAppInfos_), "publicAppInfos");
  defaults_->synchronize();
}

void AppSettings::clearPublicAppInfosDictionary() {
  platform::RunLoop::assertMainThread();
  publicAppInfos_.clear();
  defaults_->removeObjectForKey("publicAppInfos");
  defaults_->synchronize();
}

// No field mirrors this switch: resetContent() asks the defaults at each call. As with
// savePassword, off means that the key is removed.
void AppSettings::setResetContent(bool reset) {
  platform::RunLoop::assertMainThread();
  if (reset) {
    defaults_->setBool(true, "resetContent");
  } else {
    defaults_->removeObjectForKey("resetContent");
  }
  defaults_->synchronize();
}

// The value is read as a number, so anything other than 0 counts as true, 2 as well as 1.
bool AppSettings::getBoolForKey(std::string_view key) const {
  platform::RunLoop::assertMainThread();
  if (!defaults_->objectForKey(key)) return false;
  return defaults_->integerForKey(key) != 0;
}

// Although const, this can change the defaults. With "" stored and "x" registered, the first
// lookup finds "", the key is removed, and the second lookup answers "x". That second answer is
// not tested again, so an empty registered text is returned as it is.
AppSettings::Text AppSettings::getStringForKey(std::string_view key) const {
  platform::RunLoop::assertMainThread();
  auto text = defaults_->stringForKey(key);
  if (text && !text->empty()) return text;
  defaults_->removeObjectForKey(key);
  return defaults_->stringForKey(key);
}

std::shared_ptr<ManagedConfiguration> AppSettings::managedConfiguration() const {
  platform::RunLoop::assertMainThread();
  return ManagedConfiguration::fromDefaults(*defaults_);
}

// Leaves out the main-thread check of the public getters because storedDeviceCredentials calls it
// from any thread. A service other than the key's and the uuid's is taken as the server URL's.
AppSettings::Text AppSettings::storedDeviceValue(std::string_view service) const {
  auto configuration = ManagedConfiguration::fromDefaults(*defaults_);
  Text value;
  if (configuration) {
    value = service == kDeviceKeyService    ? configuration->devicePassword()
            : service == kDeviceUuidService ? configuration->deviceUuid()
                                            : configuration->serverUrl();
  }
  // Decided for each value alone: a configuration that gives a uuid but no key is completed with
  // the keychain's key.
  if (!value) value = deviceItem(service);
  return value;
}

// The places follow the order of deviceItems_: key 0, uuid 1, server URL 2. Any other service also
// lands on 2, so a fourth item needs its own place here and in the array.
const ReadOncePerPass<AppSettings::Text>& AppSettings::deviceItemRead(std::string_view service) const {
  return deviceItems_[service == kDeviceKeyService ? 0 : service == kDeviceUuidService ? 1 : 2];
}

// On a device that is not enrolled, the first reading of a pass asks one question and the other
// two values need none. On an enrolled one, that question is asked once in vain. After it the flag
// is down and each item is read directly.
AppSettings::Text AppSettings::deviceItem(std::string_view service) const {
  const auto& reading = deviceItemRead(service);
  if (!reading.isCurrent() && deviceItemsWereAbsent_) {
    // As last time, most likely none of them is there (a device that is not enrolled): one
    // question then answers for all three.
    if (BrenvoldKeychainManager::hasNoPasswordOfAccount(std::string(kDeviceAccount))) {
      // Storing an absent value marks all three readings as current, so the next getters of this
      // pass do not go to the keychain.
      for (auto each : {kDeviceKeyService, kDeviceUuidService, kServerUrlService}) deviceItemRead(each).put({});
      return std::nullopt;
    }
    // At least one item may be there, so later passes skip the joint question until clearKeychain
    // raises the flag again.
    deviceItemsWereAbsent_ = false;
  }
  return reading.get([service] { return keychainRead(kDeviceAccount, service); });
}

AppSettings::DeviceCredentials AppSettings::storedDeviceCredentials() const {
  DeviceCredentials credentials{storedDeviceValue(kDeviceKeyService), storedDeviceValue(kDeviceUuidService), {}};
  // Each read asks the keychain: the server URL only binds a key or a uuid.
  if (!credentials.key && !credentials.uuid) return credentials;
  credentials.serverUrl = storedDeviceValue(kServerUrlService);
  if (!credentials.serverUrl) {
    // The older key is only read here. Moving it would write to the stores and run into
    // saveDeviceItem's main-thread check, and this method may run on any thread.
    auto legacy = defaults_->stringForKey("managedServerUrl");
    if (legacy && !legacy->empty()) credentials.serverUrl = std::move(legacy);
  }
  return credentials;
}

AppSettings::Text AppSettings::managedDeviceKey() const {
  platform::RunLoop::assertMainThread();
  return storedDeviceValue(kDeviceKeyService);
}

AppSettings::Text AppSettings::managedDeviceUuid() const {
  platform::RunLoop::assertMainThread();
  return storedDeviceValue(kDeviceUuidService);
}

AppSettings::Text AppSettings::managedServerUrl() const {
  platform::RunLoop::assertMainThread();
  if (auto url = storedDeviceValue(kServerUrlService)) return url;
  auto legacy = defaults_->stringForKey("managedServerUrl");
  if (legacy && !legacy->empty()) {
    // Saved first and removed second, so that a stop between the two leaves the URL in both places
    // and not in neither.
    saveDeviceItem(kServerUrlService, legacy);
    defaults_->removeObjectForKey("managedServerUrl");
    defaults_->synchronize();
  }
  return legacy;
}

// These setters change the keychain only. Where a managed configuration gives the value, the
// getter goes on answering the configuration's.
void AppSettings::setManagedDeviceKey(const Text& key) { saveDeviceItem(kDeviceKeyService, key); }
void AppSettings::setManagedDeviceUuid(const Text& uuid) { saveDeviceItem(kDeviceUuidService, uuid); }
void AppSettings::setManagedServerUrl(const Text& url) { saveDeviceItem(kServerUrlService, url); }

// Const because managedServerUrl, a const getter, moves the older URL through it. What it changes
// is the keychain and the remembered reading.
void AppSettings::saveDeviceItem(std::string_view service, const Text& value) const {
  platform::RunLoop::assertMainThread();
  // Without this a getter later in the same pass would still answer the old text.
  // deviceItemsWereAbsent_ can stay raised: the next reading then asks whether there are items and
  // finds the new one.
  deviceItemRead(service).forget();
  if (value && !value->empty()) {
    BrenvoldKeychainManager::savePasswordForAccount(std::string(kDeviceAccount), value, std::string(service),
                                                    std::nullopt);
  } else {
    BrenvoldKeychainManager::deletePasswordForAccount(std::string(kDeviceAccount), std::string(service), std::nullopt);
  }
  // Written after a deletion too. The marker is what lets a later start with fresh defaults
  // recognise the items as an earlier installation's. Without one the constructor would keep them.
  writeSyncMarker();
}

void AppSettings::writeSyncMarker() const {
  BrenvoldKeychainManager::savePasswordForAccount(std::string(kSyncAccount), keychainSync_, std::string(kSyncService),
                                                  std::nullopt);
}

// Login passwords and the file shares' credentials are not touched. Afterwards there is no marker
// until the next saveDeviceItem writes one.
void AppSettings::clearKeychain() {
  platform::RunLoop::assertMainThread();
  platform::Log::info(kLogCategory, "clearKeychain");
  BrenvoldKeychainManager::deletePasswordForAccount(std::string(kSyncAccount), std::string(kSyncService), std::nullopt);
  for (auto service : {kDeviceKeyService, kDeviceUuidService, kServerUrlService}) {
    deviceItemRead(service).forget();
    BrenvoldKeychainManager::deletePasswordForAccount(std::string(kDeviceAccount), std::string(service), std::nullopt);
  }
  // All three were just deleted, so the next pass begins with the one joint question.
  deviceItemsWereAbsent_ = true;
}

// The first known server value is stored and decides from then on: if the server says true and
// later false, the answer remains true. While the server's value is unknown the answer is false
// and nothing is stored, so a later call can still settle it.
bool AppSettings::groupAppsByCategory(std::optional<bool> useCategories) {
  auto& defaults = this->defaults();
  if (defaults.objectForKey("groupAppsByCategory")) return defaults.boolForKey("groupAppsByCategory");
  if (!useCategories) return false;
  defaults.setBool(*useCategories, "groupAppsByCategory");
  return *useCategories;
}

void AppSettings::setDontShowTermsWithSha1(const Text& sha1) {
  setString(instance()->defaults(), sha1, "dontShowTermsWithSha1", true);
}

bool AppSettings::hideDataCollectionHint() { return instance()->hidesDataCollectionHint(); }

// A configuration decides even when its flag is off: the defaults' flag is then not asked.
bool AppSettings::hidesDataCollectionHint() const {
  platform::RunLoop::assertMainThread();
  if (auto configuration = managedConfiguration()) return configuration->hideDataCollectionHint();
  return defaults_->boolForKey("hideDataCollectionHint");
}

// Takes its values from the fields and the defaults. The device key, uuid and server URL of the
// keychain are not part of the dump.
std::string AppSettings::settingsString() const {
  platform::RunLoop::assertMainThread();
  auto device = platform::DeviceInfo::current();
  const std::string rule(22, '-');
  std::string text = "\n";
  text += "Device Info:\n" + rule + "\n";
  text += "DeviceModel:        " + platform::DeviceInfo::hardwareModelIdentifier() + "\n";
  text += "DeviceType:         " + device.model + "\n";
  text += "SystemVer:          " + device.systemVersion + "\n";
  text += "BundleId:           " + orNull(bundleIdentifier_) + "\n";
  text += "BundleVer:          " + orNull(bundleVersion_) + "\n";
  text += "BundlePath:         " + bundlePath_ + "\n";
  text += "DocumentsPath:      " + platform::FileManager::defaultManager().documentsDirectory().string() + "\n";
  text += "\n";
  text += "EAS Configuration:\n" + rule + "\n";
  text += std::string("resetContent:        ") + (resetContent() ? "true" : "false") + "\n";
  text += "currentUrl:          " + orNull(currentUrl_) + "\n";
  text += "currentUser:         " + orNull(currentUser_) + "\n";
  text += std::string("savePassword:          ") + (savePassword_ ? "true" : "false") + "\n";
  // The JSON is indented, so with at least one server this entry runs over several lines.
  text += "pushDeviceUuids:      " + prettyPrintedPushDeviceUuids() + "\n";
  return text;
}

}  // namespace brenvold
