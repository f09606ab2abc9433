// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "app/session/BrenvoldKeychainManager.h"
#include "app/session/DataManagerProtocol.h"
#include "app/session/tests/SessionFixture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"

namespace brenvold {
namespace {

namespace fs = std::filesystem;
using platform::PropertyList;
using platform::UserDefaults;
using platform::security::InMemoryKeychain;
using platform::security::Keychain;
using platform::security::KeychainItem;
using platform::security::KeychainQuery;
using platform::security::KeychainResult;
using ::testing::ElementsAre;

/// Remembers which services were deleted, in order, and which were read (or, for a question about
/// an account, "any of" the account).
class RecordingKeychain : public InMemoryKeychain {
 public:
  // The service is noted before the call goes on, so a deletion of an item that isn't there is
  // recorded too.
  KeychainResult remove(const KeychainQuery& query) override {
    removed.push_back(query.service);
    return InMemoryKeychain::remove(query);
  }
  KeychainResult copyMatching(const KeychainQuery& query, KeychainItem& item) override {
    // Noted whether or not an item is found; the tests count questions to the keychain, not hits.
    read.push_back(query.service);
    return InMemoryKeychain::copyMatching(query, item);
  }
  KeychainResult findAccount(const std::string& account) override {
    read.push_back("any of " + account);
    return InMemoryKeychain::findAccount(account);
  }
  std::vector<std::string> removed;
  std::vector<std::string> read;
};

/// A resources folder with an info dictionary and a settings bundle.
fs::path makeResources(const std::string& rootPlist) {
  static int counter = 0;
  // The process id keeps test programs running side by side apart, and the counter keeps the
  // folders of one program apart.
  auto folder =
      fs::temp_directory_path() / ("app-settings-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Creates the parent folder as well. It has to come before the writes, because an output stream
  // doesn't create folders.
  fs::create_directories(folder / "Settings.bundle");
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a bundle reads it.
  std::ofstream(folder / "Info.json") << R"({"CFBundleIdentifier": "com.example.app", "CFBundleVersion": "42"})";
  std::ofstream(folder / "Settings.bundle" / "Root.plist") << rootPlist;
  return folder;
}

// Of the four entries only the first two have both a key and a default; the third lacks the
// default and the fourth the key. Hence the two default values expected at the first launch.
const char* kRootPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>PreferenceSpecifiers</key><array>
  <dict><key>Key</key><string>currentUrl</string><key>DefaultValue</key><string>https://default.example</string></dict>
  <dict><key>Key</key><string>hideDataCollectionHint</string><key>DefaultValue</key><true/></dict>
  <dict><key>Key</key><string>noDefault</string></dict>
  <dict><key>Title</key><string>group</string></dict>
</array></dict></plist>)";

// Gives each test an empty recording keychain, empty defaults and a resources folder of its own. A
// launch is the making of an `AppSettings`; making a second one on the same `defaults` and
// `keychain` plays a relaunch, and a changed marker in the keychain plays a reinstall.
class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared keychain is process-wide. The earlier one is kept so that `TearDown` can put it
    // back for the tests that follow.
    previousKeychain = Keychain::setShared(keychain);
    resources = makeResources(kRootPlist);
    bundle = std::make_shared<platform::Bundle>(resources);
  }
  void TearDown() override {
    AppSettings::setInstanceForTesting(nullptr);
    Keychain::setShared(previousKeychain);
    fs::remove_all(resources);
  }

  // Also installs the settings as the shared instance, so the static members of `AppSettings` work
  // on this test's defaults.
  std::shared_ptr<AppSettings> make() {
    auto settings = std::make_shared<AppSettings>(defaults, *bundle);
    AppSettings::setInstanceForTesting(settings);
    return settings;
  }
  void storeItem(std::string_view account, std::string_view service, const std::string& value) {
    // The raw item names the service before the account, the reverse of this helper's parameters.
    keychain->insertRaw({std::string(service), std::string(account), std::nullopt,
                         std::vector<std::uint8_t>(value.begin(), value.end())});
  }
  std::optional<std::string> item(std::string_view account, std::string_view service) {
    KeychainItem found;
    // This lookup goes through the recording keychain and so adds to `read`; tests that check
    // `read` clear it first.
    if (!keychain->copyMatching({std::string(service), std::string(account), std::nullopt}, found).ok()) {
      return std::nullopt;
    }
    return std::string(found.data->begin(), found.data->end());
  }
  // Stores a complete enrolment. The marker decides its fate at the next launch: equal to the
  // defaults' marker the items stay, different from it they are deleted.
  void storeDeviceItems(const std::string& marker) {
    storeItem("Brenvold", "Keychain-Sync", marker);
    storeItem("Device", "Brenvold-Device-Key", "key");
    storeItem("Device", "Brenvold-Device-Uuid", "uuid");
    storeItem("Device", "Brenvold-Server-Url", "https://enrol.example");
  }
  void setManagedConfiguration(UserDefaults::Dictionary configuration) {
    // Replaces the whole managed configuration, so a key given in an earlier call is gone unless
    // it is given again.
    defaults->setObject(PropertyList(std::move(configuration)), "com.apple.configuration.managed");
  }

  std::shared_ptr<RecordingKeychain> keychain = std::make_shared<RecordingKeychain>();
  std::shared_ptr<Keychain> previousKeychain;
  std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>();
  fs::path resources;
  std::shared_ptr<platform::Bundle> bundle;
};

TEST_F(AppSettingsTest, FirstLaunchCreatesTheMarkerRegistersBundleDefaultsAndClearsNothing) {
  storeItem("host|user", "Brenvold", "login password");
  auto settings = make();

  // The marker is a random UUID in upper case: the third group starts with the version digit 4,
  // the fourth with one of 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(settings->keychainSync(),
                               std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << settings->keychainSync();
  EXPECT_EQ(defaults->stringForKey("keychainSync"), settings->keychainSync());
  EXPECT_EQ(defaults->stringForKey("bundleVersion"), "42");
  EXPECT_TRUE(keychain->removed.empty());
  // At first the marker is in the defaults only; it gets into the keychain together with a device
  // value.
  EXPECT_EQ(item("Brenvold", "Keychain-Sync"), std::nullopt);

  // Entries without a key or default are skipped; registered values apply to the loaded fields.
  EXPECT_EQ(settings->defaultValues().size(), 2u);
  EXPECT_EQ(settings->currentUrl(), "https://default.example");
  EXPECT_EQ(settings->currentUser(), std::nullopt);
  EXPECT_TRUE(settings->getBoolForKey("hideDataCollectionHint"));
  EXPECT_FALSE(settings->isDeviceEnrolled());

  // A second launch keeps the marker.
  auto again = std::make_shared<AppSettings>(defaults, *bundle);
  EXPECT_EQ(again->keychainSync(), settings->keychainSync());
}

TEST_F(AppSettingsTest, ReinstallDropsTheEarlierInstallationsDeviceItemsButNotLoginPasswords) {
  storeDeviceItems("EARLIER-INSTALLATION");
  storeItem("host|user", "Brenvold", "login password");
  auto settings = make();

  // The keychain's marker differs from the one just made for the empty defaults, so the marker and
  // the three device items go, in this order.
  EXPECT_THAT(keychain->removed,
              ElementsAre("Keychain-Sync", "Brenvold-Device-Key", "Brenvold-Device-Uuid", "Brenvold-Server-Url"));
  EXPECT_FALSE(settings->isDeviceEnrolled());
  EXPECT_EQ(settings->managedDeviceUuid(), std::nullopt);
  EXPECT_EQ(item("host|user", "Brenvold"), "login password");

  // The same installation's marker keeps the items.
  keychain->removed.clear();
  storeDeviceItems(settings->keychainSync());
  // Defaults and keychain now hold the same marker, so this launch deletes nothing and the key can
  // be read.
  auto relaunched = std::make_shared<AppSettings>(defaults, *bundle);
  EXPECT_TRUE(keychain->removed.empty());
  EXPECT_EQ(relaunched->managedDeviceKey(), "key");
}

TEST_F(AppSettingsTest, ManagedConfigurationBeatsKeychainWhichBeatsTheLegacyDefaultsKey) {
  auto settings = make();
  defaults->setObject(PropertyList("https://legacy.example"), "managedServerUrl");
  // What a request's device headers read, on any thread, moves nothing; a server URL binds a key
  // or a uuid, and only then is it read.
  auto stored = std::async(std::launch::async, [&] { return settings->storedDeviceCredentials(); }).get();
  // Neither a key nor a uuid is stored yet, so the legacy URL in the defaults isn't reported.
  EXPECT_EQ(stored.serverUrl, std::nullopt);
  storeItem("Device", "Brenvold-Device-Uuid", "early-uuid");
  stored = std::async(std::launch::async, [&] { return settings->storedDeviceCredentials(); }).get();
  EXPECT_EQ(stored.key, std::nullopt);
  // With the uuid stored, the legacy URL is read, yet the defaults still hold it afterwards; only
  // `managedServerUrl()` below moves it.
  EXPECT_EQ(stored.uuid, "early-uuid");
  EXPECT_EQ(stored.serverUrl, "https://legacy.example");
  EXPECT_EQ(defaults->stringForKey("managedServerUrl"), "https://legacy.example");

  // Only the legacy key: moved into the keychain with the marker, and removed from the defaults.
  EXPECT_EQ(settings->managedServerUrl(), "https://legacy.example");
  EXPECT_EQ(item("Device", "Brenvold-Server-Url"), "https://legacy.example");
  EXPECT_EQ(item("Brenvold", "Keychain-Sync"), settings->keychainSync());
  EXPECT_EQ(defaults->objectForKey("managedServerUrl"), std::nullopt);

  // The keychain wins over a legacy key left behind.
  defaults->setObject(PropertyList("https://older.example"), "managedServerUrl");
  settings->setManagedServerUrl("https://keychain.example");
  settings->setManagedDeviceKey("keychain-key");
  settings->setManagedDeviceUuid("keychain-uuid");
  EXPECT_EQ(settings->managedServerUrl(), "https://keychain.example");
  EXPECT_EQ(defaults->stringForKey("managedServerUrl"), "https://older.example");

  // The managed configuration wins over the keychain, value by value; the setters still write the keychain.
  setManagedConfiguration({{"serverUrl", PropertyList("https://managed.example")},
                           {"devicePassword", PropertyList("managed-key")},
                           {"deviceUuid", PropertyList(7)}});
  EXPECT_EQ(settings->managedServerUrl(), "https://managed.example");
  EXPECT_EQ(settings->managedDeviceKey(), "managed-key");
  EXPECT_EQ(settings->managedDeviceUuid(), "keychain-uuid");  // not a text: the keychain answers
  settings->setManagedServerUrl("https://new.example");
  EXPECT_EQ(settings->managedServerUrl(), "https://managed.example");
  // The setter's value lands in the keychain although the read above still gives the managed one;
  // it would show once the managed configuration no longer names a server.
  EXPECT_EQ(item("Device", "Brenvold-Server-Url"), "https://new.example");
  EXPECT_TRUE(settings->isDeviceEnrolled());
  stored = std::async(std::launch::async, [&] { return settings->storedDeviceCredentials(); }).get();
  EXPECT_EQ(stored.key, "managed-key");
  EXPECT_EQ(stored.uuid, "keychain-uuid");
  EXPECT_EQ(stored.serverUrl, "https://managed.example");
}

TEST_F(AppSettingsTest, ItemsOfThePreviousVersionGoToTheirDataHomeAndNoDataHomeTouchesAnothers) {
  // What a program of the previous version left without a scope: a device enrolled with the
  // defaults whose marker it holds (when there is one), a login password, a share's password.
  const std::vector<std::pair<std::string, std::string>> previous{{"Brenvold-Device-Key", "key"},
                                                                  {"Brenvold", "login password"},
                                                                  {"BrenvoldFilesKeychainService", "share password"}};
  // `adopted` tells whether the items without a scope are moved into the scope of the data home
  // that starts first. That happens when the marker fits or there is none, and not when it names
  // other defaults.
  struct Row {
    const char* situation;
    std::optional<std::string> marker;
    bool adopted;
  } rows[] = {
      {"the marker names these defaults", "HOME-A", true},
      {"no marker: nothing told data homes apart", std::nullopt, true},
      {"the marker names other defaults", "SOMEBODY-ELSE", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.situation);
    auto store = std::make_shared<InMemoryKeychain>();
    for (const auto& [service, value] : previous) {
      // The login password belongs to a user's account, the other two to the device. Without a
      // scope, as the last program left them.
      store->insertRaw({service, service == "Brenvold" ? "host|user" : "Device", std::nullopt,
                        std::vector<std::uint8_t>(value.begin(), value.end())});
    }
    if (row.marker) {
      store->insertRaw({"Keychain-Sync", "Brenvold", std::nullopt,
                        std::vector<std::uint8_t>(row.marker->begin(), row.marker->end())});
    }
    auto homeA = std::make_shared<UserDefaults>();
    // The marker is set beforehand, so the launch doesn't make a random one and the rows can be
    // compared with a known text.
    homeA->setObject(PropertyList("HOME-A"), "keychainSync");
    // The scoped view has to be shared before the settings are made, since adoption takes place
    // while they are constructed.
    Keychain::setShared(store->withScope("/homes/a"));
    auto a = std::make_shared<AppSettings>(homeA, *bundle);
    EXPECT_EQ(a->isDeviceEnrolled(), row.adopted);
    EXPECT_EQ(BrenvoldKeychainManager::retrievePasswordForAccount("host|user", "Brenvold", std::nullopt),
              row.adopted ? std::optional<std::string>("login password") : std::nullopt);
    std::vector<KeychainItem> left;
    // A query without a scope finds only items without one. After adoption the password has moved
    // into the scope of home A, so 0 are left; otherwise the 1 stays where it was.
    store->copyAllMatching({"Brenvold", std::nullopt, std::nullopt}, left);
    EXPECT_EQ(left.size(), row.adopted ? 0u : 1u) << "adopted items are moved, the others left alone";
    // Counts across the scopes: three items, or four with a marker. An adopted item still counts,
    // as it was moved and not deleted.
    EXPECT_EQ(store->allItems().size(), previous.size() + (row.marker ? 1u : 0u)) << "nothing deleted";
    // The remaining steps need a home A that owns the items.
    if (!row.adopted) continue;
    a->setManagedDeviceUuid("uuid");

    // A start on another data home neither reads A's items nor deletes them.
    auto homeB = std::make_shared<UserDefaults>();
    Keychain::setShared(store->withScope("/homes/b"));
    auto b = std::make_shared<AppSettings>(homeB, *bundle);
    EXPECT_FALSE(b->isDeviceEnrolled());
    // Home B writes the same service and account as home A. A's relaunch below must still read
    // "key", which shows that the scopes keep the two apart.
    b->setManagedDeviceKey("b's key");
    EXPECT_EQ(BrenvoldKeychainManager::retrievePasswordForAccount("host|user", "Brenvold", std::nullopt), std::nullopt);

    // Once: what a program of the previous version stores later stays its own.
    store->insertRaw({"Brenvold", "host|other", std::nullopt, std::vector<std::uint8_t>{0x70}});
    Keychain::setShared(store->withScope("/homes/a"));
    auto relaunched = std::make_shared<AppSettings>(homeA, *bundle);
    EXPECT_EQ(relaunched->managedDeviceKey(), "key");
    EXPECT_EQ(relaunched->managedDeviceUuid(), "uuid");
    EXPECT_EQ(BrenvoldKeychainManager::retrievePasswordForAccount("host|other", "Brenvold", std::nullopt),
              std::nullopt);
  }
}

TEST_F(AppSettingsTest, EmptyDeviceValueDeletesTheItemAndStillWritesTheMarker) {
  auto settings = make();
  settings->setManagedDeviceKey("key");
  ASSERT_TRUE(settings->isDeviceEnrolled());
  // The marker is removed first, so finding it again at the end proves that the call with the
  // empty value wrote it.
  keychain->remove({"Keychain-Sync", std::nullopt, std::nullopt});

  settings->setManagedDeviceKey("");
  EXPECT_FALSE(settings->isDeviceEnrolled());
  EXPECT_EQ(item("Device", "Brenvold-Device-Key"), std::nullopt);
  EXPECT_EQ(item("Brenvold", "Keychain-Sync"), settings->keychainSync());
}

TEST_F(AppSettingsTest, ASessionReadPassReadsTheDeviceKeyOnceAndSeesTheStoresOwnChanges) {
  auto settings = make();
  settings->setManagedDeviceKey("key");
  {
    // While the pass lives, the first read of the key is remembered. It ends with the block, and
    // what it remembered goes with it.
    const SessionReadPass pass;
    EXPECT_EQ(settings->managedDeviceKey(), "key");
    keychain->remove({"Brenvold-Device-Key", "Device", std::nullopt});  // behind the store's back
    // The item is already gone from the keychain, so this answer can only be the remembered one.
    EXPECT_EQ(settings->managedDeviceKey(), "key");
    // A change through the settings themselves must show at once, or the pass would go on
    // answering with the old key.
    settings->setManagedDeviceKey("new key");
    EXPECT_EQ(settings->managedDeviceKey(), "new key");
    // Removed once more inside the pass, so the check after the block shows that the remembered
    // "new key" doesn't outlive it.
    keychain->remove({"Brenvold-Device-Key", "Device", std::nullopt});
  }
  EXPECT_FALSE(settings->isDeviceEnrolled());
  storeItem("Device", "Brenvold-Device-Key", "next");
  // A new pass starts with nothing remembered and therefore finds the item stored just before it.
  const SessionReadPass nextPass;
  EXPECT_EQ(settings->managedDeviceKey(), "next");
}

TEST_F(AppSettingsTest, AMainLoopTaskReadsTheDeviceItemsOnceAndSeesTheStoresOwnChanges) {
  auto settings = make();
  storeDeviceItems(settings->keychainSync());
  auto& loop = platform::RunLoop::main();
  // The body runs as one task of the main loop, which acts like a read pass: each device item is
  // read from the keychain once, and repeated questions are answered from memory until the task
  // ends.
  loop.post([&] {
    // Drops the reads made before the task, so the list below holds this task's alone.
    keychain->read.clear();
    EXPECT_TRUE(settings->isDeviceEnrolled());
    const auto credentials = settings->storedDeviceCredentials();
    EXPECT_EQ(credentials.key, "key");
    EXPECT_EQ(credentials.uuid, "uuid");
    EXPECT_EQ(credentials.serverUrl, "https://enrol.example");
    EXPECT_EQ(settings->managedDeviceUuid(), "uuid");
    // The store found no device item at its start: it asks whether there are any before it reads each.
    EXPECT_THAT(keychain->read,
                ElementsAre("any of Device", "Brenvold-Device-Key", "Brenvold-Device-Uuid", "Brenvold-Server-Url"));
    keychain->remove({"Brenvold-Device-Uuid", "Device", std::nullopt});  // behind the store's back
    EXPECT_EQ(settings->managedDeviceUuid(), "uuid");
    // The setter updates what the task remembers, so the credentials asked next carry the new key.
    settings->setManagedDeviceKey("new key");
    EXPECT_EQ(settings->storedDeviceCredentials().key, "new key");
  });
  loop.runUntilIdle();
  // A second task starts afresh and notices the uuid removed behind the store's back. As device
  // items are known to exist, the question about the account isn't repeated: there are two reads,
  // in the order of the two calls.
  loop.post([&] {
    keychain->read.clear();
    EXPECT_EQ(settings->managedDeviceUuid(), std::nullopt);
    EXPECT_EQ(settings->managedDeviceKey(), "new key");
    EXPECT_THAT(keychain->read, ElementsAre("Brenvold-Device-Uuid", "Brenvold-Device-Key"));
  });
  loop.runUntilIdle();
  // Outside the loop's tasks and passes, each ask reads.
  keychain->read.clear();
  // The results are of no interest; the two calls must leave two reads.
  settings->managedDeviceKey();
  settings->managedDeviceKey();
  EXPECT_THAT(keychain->read, ElementsAre("Brenvold-Device-Key", "Brenvold-Device-Key"));
}

TEST_F(AppSettingsTest, WhileNoDeviceItemIsThereOneQuestionATaskAnswersForAllThree) {
  auto settings = make();
  // Runs `body` as a main-loop task of its own and returns when the loop is idle, so what one call
  // remembered is gone at the next, and captures by reference stay valid.
  const auto inTask = [](std::function<void()> body) {
    platform::RunLoop::main().post(std::move(body));
    platform::RunLoop::main().runUntilIdle();
  };
  inTask([&] {
    keychain->read.clear();
    EXPECT_FALSE(settings->isDeviceEnrolled());
    EXPECT_EQ(settings->storedDeviceCredentials().uuid, std::nullopt);
    EXPECT_EQ(settings->managedServerUrl(), std::nullopt);
    // Key, credentials and server URL are asked for, but one lookup of the account already tells
    // that none of them exists.
    EXPECT_THAT(keychain->read, ElementsAre("any of Device"));
  });
  // Another process enrols the device: the next task sees it, and from then on each item is read.
  storeItem("Device", "Brenvold-Device-Key", "key");
  inTask([&] {
    keychain->read.clear();
    EXPECT_EQ(settings->managedDeviceKey(), "key");
    EXPECT_EQ(settings->managedDeviceUuid(), std::nullopt);
    // The last answer was that there are none, so the account is asked about first. It now has an
    // item, and from here each value is read by itself, the missing uuid too.
    EXPECT_THAT(keychain->read, ElementsAre("any of Device", "Brenvold-Device-Key", "Brenvold-Device-Uuid"));
  });
  inTask([&] {
    keychain->read.clear();
    EXPECT_EQ(settings->managedDeviceKey(), "key");
    // Items were found before, so the lookup of the account is skipped and the key is read
    // directly.
    EXPECT_THAT(keychain->read, ElementsAre("Brenvold-Device-Key"));
  });
  // Removed by another process: read as gone at once; cleared by the store, asked about as a whole again.
  keychain->remove({"Brenvold-Device-Key", "Device", std::nullopt});
  inTask([&] { EXPECT_FALSE(settings->isDeviceEnrolled()); });
  // Clearing takes the store back to knowing of no device items, so the next task again needs just
  // the one question.
  settings->clearKeychain();
  inTask([&] {
    keychain->read.clear();
    EXPECT_FALSE(settings->isDeviceEnrolled());
    EXPECT_THAT(keychain->read, ElementsAre("any of Device"));
  });
}

TEST_F(AppSettingsTest, ClearKeychainDeletesMarkerThenTheThreeDeviceItems) {
  auto settings = make();
  storeDeviceItems(settings->keychainSync());
  storeItem("host|user", "Brenvold", "login password");
  // Forgets deletions made earlier, so that only those of `clearKeychain()` are compared.
  keychain->removed.clear();

  settings->clearKeychain();
  EXPECT_THAT(keychain->removed,
              ElementsAre("Keychain-Sync", "Brenvold-Device-Key", "Brenvold-Device-Uuid", "Brenvold-Server-Url"));
  // Only the login password is left; it isn't part of the enrolment.
  ASSERT_EQ(keychain->allItems().size(), 1u);
  EXPECT_EQ(keychain->allItems()[0].service, "Brenvold");
}

TEST_F(AppSettingsTest, SettersWriteThroughAndEmptyTextsRemoveKeys) {
  auto settings = make();
  settings->setCurrentUser("alice");
  settings->setLastSharedUser("bob");
  settings->setSavePassword(true);
  settings->setResetContent(true);
  settings->setActionType(3, "id.one");
  // Keyed by server URL, then by user, with the push device's uuid as the value.
  settings->setPushDeviceUuids({{"https://s.example", {{"user-1", "push-1"}}}});

  // A second object on the same defaults can know these values only if the setters wrote them
  // through.
  auto relaunched = std::make_shared<AppSettings>(defaults, *bundle);
  EXPECT_EQ(relaunched->currentUser(), "alice");
  EXPECT_EQ(relaunched->lastSharedUser(), "bob");
  EXPECT_TRUE(relaunched->savePassword());
  EXPECT_TRUE(relaunched->resetContent());
  // The setter takes the type first, but the stored map goes from the app's identifier to its
  // type.
  EXPECT_EQ(relaunched->publicAppInfos(), (AppSettings::PublicAppInfos{{"id.one", 3}}));
  EXPECT_EQ(relaunched->pushDeviceUuids().at("https://s.example").at("user-1"), "push-1");

  settings->setCurrentUser("");
  EXPECT_EQ(settings->currentUser(), "");  // the field keeps what was given until the next launch
  EXPECT_EQ(defaults->objectForKey("currentUser"), std::nullopt);
  settings->setCurrentUrl(std::nullopt);
  EXPECT_EQ(defaults->stringForKey("currentUrl"), "https://default.example");  // registered default shows again
  // Switching a flag off removes its key instead of storing false, which is why the loop below
  // expects no object at all.
  settings->setSavePassword(false);
  settings->setResetContent(false);
  settings->clearPublicAppInfosDictionary();
  for (auto key : {"savePassword", "resetContent", "publicAppInfos"}) {
    EXPECT_EQ(defaults->objectForKey(key), std::nullopt) << key;
  }
  EXPECT_TRUE(settings->publicAppInfos().empty());
}

TEST_F(AppSettingsTest, TypedReadsFollowTheRegisteredDefaults) {
  auto settings = make();
  // An empty text counts as no value when read, so the registered default is returned in its
  // place.
  defaults->setObject(PropertyList(""), "currentUrl");
  EXPECT_EQ(settings->getStringForKey("currentUrl"), "https://default.example");
  EXPECT_EQ(settings->getStringForKey("missing"), std::nullopt);

  defaults->setObject(PropertyList(2), "number");
  defaults->setObject(PropertyList(0), "zero");
  // A stored number is read as a flag: 2 is true, 0 is false, and a missing key is false as well.
  EXPECT_TRUE(settings->getBoolForKey("number"));
  EXPECT_FALSE(settings->getBoolForKey("zero"));
  EXPECT_FALSE(settings->getBoolForKey("missing"));
}

TEST_F(AppSettingsTest, GroupAppsByCategoryTakesTheServersFirstAnswerAndKeepsIt) {
  auto settings = make();
  EXPECT_FALSE(settings->groupAppsByCategory(std::nullopt));  // no server settings yet
  EXPECT_EQ(defaults->objectForKey("groupAppsByCategory"), std::nullopt);

  // The first real answer is stored and wins from then on: true is kept although the server says
  // false next. The unknown answer before it stored nothing, so it didn't settle the matter.
  EXPECT_TRUE(settings->groupAppsByCategory(true));
  EXPECT_TRUE(settings->groupAppsByCategory(false));
  EXPECT_EQ(defaults->objectForKey("groupAppsByCategory"), PropertyList(true));
}

TEST_F(AppSettingsTest, HideDataCollectionHintListensOnlyToAManagedConfigurationWhenThereIsOne) {
  // The result isn't needed, but the call installs the instance that the static functions below
  // work on.
  make();
  EXPECT_TRUE(AppSettings::hideDataCollectionHint());  // the bundle's default
  setManagedConfiguration({{"serverUrl", PropertyList("https://m.example")}});
  // The managed configuration doesn't mention the hint. Its mere presence rules out the bundle's
  // default of true, so the answer is false.
  EXPECT_FALSE(AppSettings::hideDataCollectionHint());
  setManagedConfiguration({{"hideDataCollectionHint", PropertyList(1)}});
  EXPECT_FALSE(AppSettings::hideDataCollectionHint());  // a number is not a flag
  setManagedConfiguration({{"hideDataCollectionHint", PropertyList(true)}});
  EXPECT_TRUE(AppSettings::hideDataCollectionHint());

  AppSettings::setDontShowTermsWithSha1("abc");
  EXPECT_EQ(defaults->stringForKey("dontShowTermsWithSha1"), "abc");
  // No value removes the key, so the terms no longer count as dismissed.
  AppSettings::setDontShowTermsWithSha1(std::nullopt);
  EXPECT_EQ(defaults->objectForKey("dontShowTermsWithSha1"), std::nullopt);
}

TEST_F(AppSettingsTest, SettingsStringIsTheWholeDump) {
  platform::DeviceInfo device;
  device.model = "Tablet";
  device.systemVersion = "9.1";
  // Device and file root are process-wide. They are replaced before the settings are made, and the
  // end of the test puts the device back and clears the root.
  auto previousDevice = platform::DeviceInfo::setCurrentForTesting(device);
  platform::FileManager::setDefaultRootForTesting(fs::path("/data/root"));
  auto settings = make();
  settings->setCurrentUser("alice");
  settings->setPushDeviceUuids({{"https://s", {{"u", "p"}}}});

  // The dump is compared character by character, uneven column gaps included. Only the hardware
  // model and the bundle path vary between runs, so they are put in from their sources.
  std::string expected =
      "\nDevice Info:\n----------------------\n"
      "DeviceModel:        " +
      platform::DeviceInfo::hardwareModelIdentifier() +
      "\n"
      "DeviceType:         Tablet\n"
      "SystemVer:          9.1\n"
      "BundleId:           com.example.app\n"
      "BundleVer:          42\n"
      "BundlePath:         " +
      resources.string() +
      "\n"
      "DocumentsPath:      /data/root/Documents\n"
      "\n"
      "EAS Configuration:\n----------------------\n"
      "resetContent:        false\n"
      "currentUrl:          https://default.example\n"
      "currentUser:         alice\n"
      "savePassword:          false\n"
      "pushDeviceUuids:      {\n  \"https://s\": {\n    \"u\": \"p\"\n  }\n}\n";
  EXPECT_EQ(settings->settingsString(), expected);
  // The expected text takes the model from the same function, so an empty model would pass the
  // comparison unnoticed; this line catches it.
  EXPECT_FALSE(platform::DeviceInfo::hardwareModelIdentifier().empty());

  // An empty map is printed as a bare pair of braces, without line breaks.
  settings->setPushDeviceUuids({});
  EXPECT_EQ(settings->prettyPrintedPushDeviceUuids(), "{}");
  platform::FileManager::setDefaultRootForTesting(std::nullopt);
  platform::DeviceInfo::setCurrentForTesting(previousDevice);
}

/// The project's real stores: a defaults file in the data home and the user's Secret Service,
/// private to the run of scripts/with-services.sh, which other test programs use at the same time.
TEST(AppSettingsRealStoresTest, EnrolmentSurvivesRelaunchAStartOnAnotherDataHomeAndAReinstallDropsIt) {
  // Without the service the test fails instead of being skipped, so a run that didn't exercise the
  // real stores can't look like a pass.
  const char* flag = std::getenv("BRENVOLD_SECRET_SERVICE");
  if (!flag || std::string(flag) != "1") {
    FAIL() << "This test needs a running Secret Service: run it through scripts/with-services.sh.";
  }
  const fs::path homes = fs::temp_directory_path() / ("app-settings-homes-" + std::to_string(::getpid()));
  const fs::path homeA = homes / "a";
  const fs::path homeB = homes / "b";
  auto previous = Keychain::shared();
  auto resources = makeResources(kRootPlist);
  platform::Bundle bundle(resources);
  // Each launch reads its data home's standard store afresh, with the keychain scoped to it.
  auto launch = [&](const fs::path& home) {
    // The root has to be set before `UserDefaults::standard()` is asked for in the return
    // statement, so that the store comes from this home.
    UserDefaults::setRootForTesting(home / "defaults");
    Keychain::setShared(std::make_shared<platform::security::SecretServiceKeychain>(home.string()));
    return std::make_unique<AppSettings>(UserDefaults::standard(), bundle);
  };
  const auto file = homeA / "defaults" / "standard.json";

  auto first = launch(homeA);
  const std::string marker = first->keychainSync();
  first->setManagedDeviceKey("real-key");
  first->setManagedDeviceUuid("real-uuid");
  first->setCurrentUser("alice");
  // The first launch ends here, before the next one starts, so later launches depend on what
  // reached the defaults file and the Secret Service.
  first.reset();
  ASSERT_TRUE(fs::exists(file));

  // Another data home, its defaults with a marker of their own: A's items are not its own.
  auto other = launch(homeB);
  // Home B makes a marker of its own and must neither see A's enrolment nor delete it.
  EXPECT_NE(other->keychainSync(), marker);
  EXPECT_FALSE(other->isDeviceEnrolled());
  other->setManagedServerUrl("https://b.example");
  other.reset();

  auto relaunched = launch(homeA);
  EXPECT_EQ(relaunched->keychainSync(), marker);
  EXPECT_EQ(relaunched->currentUser(), "alice");
  EXPECT_EQ(relaunched->managedDeviceKey(), "real-key");
  // Home A never set a server URL; the one stored by home B in the same Secret Service mustn't
  // show here.
  EXPECT_EQ(relaunched->managedServerUrl(), std::nullopt);
  relaunched.reset();
  // The key is in the Secret Service, not in the defaults file.
  std::ifstream in(file);
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored.find("real-key"), std::string::npos);
  // Finding the user proves that the file was really read, so the missing key above isn't just the
  // result of an empty text.
  EXPECT_NE(stored.find("alice"), std::string::npos);

  // The marker goes with the defaults file while A's keychain items keep the old one. The next
  // launch makes a new marker, sees the difference and drops the device items.
  fs::remove(file);  // the application was deleted; the keychain stays
  auto reinstalled = launch(homeA);
  EXPECT_NE(reinstalled->keychainSync(), marker);
  EXPECT_FALSE(reinstalled->isDeviceEnrolled());
  EXPECT_EQ(reinstalled->managedDeviceUuid(), std::nullopt);
  // The Secret Service outlives this test, so the items of both homes are cleared before the
  // stores are put back.
  reinstalled->clearKeychain();
  reinstalled.reset();
  launch(homeB)->clearKeychain();
  UserDefaults::setRootForTesting(std::nullopt);
  Keychain::setShared(previous);
  fs::remove_all(homes);
  fs::remove_all(resources);
}

}  // namespace
}  // namespace brenvold
