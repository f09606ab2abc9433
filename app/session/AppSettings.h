// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/SessionReadPass.h"
#include "app/support/Installed.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {
class Bundle;
}

namespace brenvold {

class ManagedConfiguration;

/// The application's persisted settings: what was entered at the last login, the enrolled
/// device's credentials (keychain, with the managed configuration taking precedence), push-device
/// uuids per server and user, public-app action types and a few switches. One per process, used on
/// the main thread. The keychain items are the data home's own (the process keychain's scope).
/// At its first start on a data home, creation takes over the items a program of the previous
/// version stored without a scope when they are this data home's: their "Brenvold"/"Keychain-Sync"
/// marker names these defaults, or there is no such marker (nothing told data homes apart then;
/// the first to start takes them). The defaults remember that this was done.
/// Then it detects a reinstall (defaults gone, keychain kept) by the data home's own marker and
/// drops the earlier installation's device items.
class AppSettings {
 public:
  using Text = std::optional<std::string>;
  using Dictionary = platform::PropertyList::Dictionary;
  /// Server URL → (user uuid → push-device uuid).
  using PushDeviceUuids = std::map<std::string, std::map<std::string, std::string>>;
  /// Public store app identifier → action type.
  using PublicAppInfos = std::map<std::string, std::int64_t>;

  /// The process's store: the test replacement when one is set, else the one made on first use
  /// over the standard user defaults and the main bundle.
  static std::shared_ptr<AppSettings> instance();
  /// Where `instance()` finds what was installed (see `Installed`).
  static Installed<std::shared_ptr<AppSettings>>& slot();
  /// Replaces what `instance()` answers (nullptr: back to the process's own); returns the previous.
  static std::shared_ptr<AppSettings> setInstanceForTesting(std::shared_ptr<AppSettings> settings);

  /// Runs the creation steps against `defaults`, the bundle's version and settings defaults and the
  /// process keychain.
  AppSettings(std::shared_ptr<platform::UserDefaults> defaults, const platform::Bundle& bundle);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  platform::UserDefaults& defaults() const { return *defaults_; }
  const Dictionary& defaultValues() const { return defaultValues_; }
  const std::string& keychainSync() const { return keychainSync_; }

  const Text& currentUrl() const { return currentUrl_; }
  /// An empty or absent text removes the key (the field keeps what was given).
  void setCurrentUrl(const Text& url);
  const Text& currentUser() const { return currentUser_; }
  void setCurrentUser(const Text& user);
  const Text& lastSharedUser() const { return lastSharedUser_; }
  void setLastSharedUser(const Text& user);

  const PushDeviceUuids& pushDeviceUuids() const { return pushDeviceUuids_; }
  /// Stored without writing the file out at once.
  void setPushDeviceUuids(PushDeviceUuids uuids);
  std::string prettyPrintedPushDeviceUuids() const;

  bool savePassword() const { return savePassword_; }
  void setSavePassword(bool save);

  const PublicAppInfos& publicAppInfos() const { return publicAppInfos_; }
  void setActionType(std::int64_t actionType, const std::string& publicAppIdentifier);
  void clearPublicAppInfosDictionary();

  bool resetContent() const { return getBoolForKey("resetContent"); }
  void setResetContent(bool reset);

  /// False when the defaults hold nothing for `key` (registered values count); else the value as a flag.
  bool getBoolForKey(std::string_view key) const;
  /// The stored text; an empty or missing one removes the key and answers the registered default.
  Text getStringForKey(std::string_view key) const;

  /// The device management's configuration, or nullptr.
  std::shared_ptr<ManagedConfiguration> managedConfiguration() const;
  /// What the device headers of a request carry, as stored at the moment of the call.
  struct DeviceCredentials {
    Text key;
    Text uuid;
    Text serverUrl;
  };
  /// The three values as `managedDeviceKey`, `managedDeviceUuid` and `managedServerUrl` answer
  /// them, read from the stores (as they do) without changing anything (the older server URL key
  /// is not moved); no server URL without a key or a uuid. Safe on any thread.
  DeviceCredentials storedDeviceCredentials() const;

  /// Managed configuration first, then the keychain (the device key lives nowhere else); on the
  /// main thread the keychain is read once per SessionReadPass and per task of the main run loop.
  Text managedDeviceKey() const;
  Text managedDeviceUuid() const;
  /// …then the older defaults key "managedServerUrl", which is moved into the keychain on read.
  Text managedServerUrl() const;
  /// A non-empty text is saved, anything else deletes the item; then the sync marker is rewritten.
  void setManagedDeviceKey(const Text& key);
  void setManagedDeviceUuid(const Text& uuid);
  void setManagedServerUrl(const Text& url);
  bool isDeviceEnrolled() const { return managedDeviceKey().has_value(); }
  /// Deletes the sync marker and the three device items, in that order.
  void clearKeychain();

  /// The stored switch, else `serverUseCategories` of the session's server settings (stored once
  /// known), else false.
  bool groupAppsByCategory(std::optional<bool> serverUseCategories);
  static void setDontShowTermsWithSha1(const Text& sha1);
  /// With a managed configuration only its flag counts; otherwise the defaults' flag.
  static bool hideDataCollectionHint();
  /// The same rule for this store.
  bool hidesDataCollectionHint() const;

  /// The diagnostic dump written to the log at launch.
  std::string settingsString() const;

  /// Keychain services of the program's items: login passwords, the device credentials, the file
  /// shares' credentials, and the sync marker last.
  static std::vector<std::string> keychainServices();

  /// Keychain items of the device credentials.
  static constexpr std::string_view kDeviceAccount = "Device";
  static constexpr std::string_view kDeviceKeyService = "Brenvold-Device-Key";
  static constexpr std::string_view kDeviceUuidService = "Brenvold-Device-Uuid";
  static constexpr std::string_view kServerUrlService = "Brenvold-Server-Url";
  static constexpr std::string_view kSyncAccount = "Brenvold";
  static constexpr std::string_view kSyncService = "Keychain-Sync";
  /// Defaults key: the items stored without a scope were looked at (and taken over when ours).
  static constexpr std::string_view kUnscopedItemsLookedAt = "unscopedKeychainItemsLookedAt";

 private:
  void adoptUnscopedKeychainItems() const;
  Text storedDeviceValue(std::string_view service) const;
  /// The keychain's item of `service`: the one read in this pass, else read now.
  Text deviceItem(std::string_view service) const;
  const ReadOncePerPass<Text>& deviceItemRead(std::string_view service) const;
  void saveDeviceItem(std::string_view service, const Text& value) const;
  void writeSyncMarker() const;
  void loadSettingsBundle(const platform::Bundle& bundle);

  std::shared_ptr<platform::UserDefaults> defaults_;
  std::string bundlePath_;
  Text bundleIdentifier_;
  Text bundleVersion_;
  Dictionary defaultValues_;
  std::string keychainSync_;
  Text currentUrl_;
  Text currentUser_;
  Text lastSharedUser_;
  PushDeviceUuids pushDeviceUuids_;
  bool savePassword_ = false;
  PublicAppInfos publicAppInfos_;
  // The keychain's device items, by service: key, uuid, server URL.
  ReadOncePerPass<Text> deviceItems_[3]{ReadOncePerPass<Text>(true), ReadOncePerPass<Text>(true),
                                        ReadOncePerPass<Text>(true)};
  // Whether the keychain held none of the device items when last asked: then the first reading of
  // a pass asks whether it holds any before it reads each. Only how the items are asked for; what
  // they hold is read anew in every pass. Read and set on any thread.
  mutable std::atomic<bool> deviceItemsWereAbsent_{true};
};

}  // namespace brenvold
