// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/files/ShareManager.h"
#include "app/files/tests/FilesTestSupport.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::ShareProtocol;
using platform::PropertyList;

// Works on the manager without any window. The tests save or load through it and then look at the
// stored list, the keychain, the signals and the files in the scratch directory.
class ShareStoreTest : public FilesTest {
 protected:
  // Matches ".corrupt" anywhere in the name, so a copy with something after that part would be
  // counted too. Subdirectories are not searched, and the order is whatever the file system gives,
  // so check the size before using an entry.
  std::vector<std::filesystem::path> asideFiles() {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
      if (entry.path().filename().string().find(".corrupt") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }
};

// The whole text has to match and only upper-case hex digits pass. The pattern is compiled once,
// on the first call.
bool isUuid(const std::string& text) {
  static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  return std::regex_match(text, uuid);
}

TEST_F(ShareStoreTest, SaveWritesTheListFlagAndSignalAndKeepsPasswordsInTheKeychain) {
  auto own = userShare("files.test/dav", "bob");
  own->setNewPassword("typed");
  auto bare = userShare("smb://h/s", std::nullopt, ShareProtocol::smb);
  manager->setShares({own, bare});
  manager->save();

  // Kept as a copy, because the second save below is compared with it.
  const auto list = storedList();
  ASSERT_EQ(list.size(), 2u);
  const auto& first = *list[0].getIf<PropertyList::Dictionary>();
  // The test for a value comes first, so that the identifier is only dereferenced if save() has
  // set it.
  ASSERT_TRUE(own->passwordId() && isUuid(*own->passwordId()));
  EXPECT_EQ(first.at("passwordId"), PropertyList(*own->passwordId()));
  EXPECT_EQ(keychainPassword(*own->passwordId()), "typed");
  // Once the password lies in the keychain, the share must give up its typed copy.
  EXPECT_FALSE(own->newPassword());
  for (const auto& [key, value] : first) {
    EXPECT_TRUE(value.getIf<std::string>() || value.getIf<bool>()) << key;
    EXPECT_NE(value, PropertyList("typed")) << "no password in the list";
  }
  // A share saved for the first time gets its own item name even without a password.
  ASSERT_TRUE(bare->passwordId() && isUuid(*bare->passwordId()));
  EXPECT_NE(bare->passwordId(), own->passwordId());
  // Having an identifier does not mean that a keychain item exists: for a share without a password
  // the lookup finds nothing.
  EXPECT_FALSE(keychainPassword(*bare->passwordId()));
  EXPECT_TRUE(openDefaults()->boolForKey(ShareManager::kChangedKey));

  manager->save();
  EXPECT_EQ(storedList(), list) << "the same list twice gives the same dictionaries";
  // Two saves, two signals: the second one is sent although the list has not changed.
  EXPECT_EQ(fileProvider.signals(), std::vector<std::string>(2, "NSFileProviderRootContainerItemIdentifier"));

  auto back = manager->persistedShares();
  ASSERT_EQ(back.size(), 2u);
  // Reading creates new Share objects, so they are compared by their dictionaries and not by
  // pointer.
  EXPECT_EQ(back[0]->dictionaryRepresentation(), own->dictionaryRepresentation());
  EXPECT_EQ(back[0]->currentPassword(manager->credentials()), "typed");
}

TEST_F(ShareStoreTest, SingleSignOnSharesReferToTheUsersCredential) {
  // The capital letter matters: passwordId keeps the name as given, ending in "|Alice", while the
  // keychain account ends in "|alice". The password is found all the same.
  auto sso = userShare("files.test/dav", "Alice");
  sso->setUseSingleSignOn(true);
  // This password must not reach the keychain. After saving there is one account, and it holds
  // "login-pw".
  sso->setNewPassword("from-the-load");
  manager->setShares({sso});
  ASSERT_TRUE(manager->saveSingleSignOnCredentials("Alice", "login-pw"));
  manager->save();
  EXPECT_EQ(sso->passwordId(), std::string(kServerUrl) + "|Alice");
  EXPECT_FALSE(sso->newPassword());
  EXPECT_EQ(keychainAccounts(), std::vector<std::string>{std::string(kServerUrl) + "|alice"});
  EXPECT_EQ(sso->currentPassword(manager->credentials()), "login-pw");

  // The account name is built from the server URL and the user, so without a server there is
  // nothing to store under and the call reports false.
  session->server.reset();
  EXPECT_FALSE(manager->saveSingleSignOnCredentials("Alice", "x")) << "no server URL";
  EXPECT_FALSE(manager->saveSingleSignOnCredentials(std::nullopt, "x"));
}

TEST_F(ShareStoreTest, TheStoredListCostsWhatItsSharesCarry) {
  struct Row {
    std::string name;
    std::string path;
  };
  const std::vector<Row> rows{{"small shares", "smb://a/b"},
                              {"long paths", "smb://files.example.test/" + std::string(300, 'd')}};
  constexpr std::size_t kCount = 200;
  session->enrolled = true;
  checker->hold = true;  // no check's result saves the list again
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts each round without a file, so the size measured below comes from this round's shares
    // alone.
    std::filesystem::remove(defaultsFile);
    // Each share as the server's answer gives it.
    const std::string answered = R"({"protocol":"SMB","path":")" + row.path + R"(","useSingleSignOn":false},)";
    ShareManager::ShareList list;
    for (std::size_t i = 0; i < kCount; ++i) {
      list.push_back(Share::fromBrenvoldShare({ShareProtocol::smb, row.path, std::nullopt, std::nullopt, false}));
    }
    dataSource->answer = list;
    manager->reloadShares();
    platform::RunLoop::main().runUntilIdle();
    // Makes the size check meaningful, since a list that was saved short or empty would stay below
    // the limit as well.
    ASSERT_EQ(storedList().size(), kCount);
    // What a share carries, plus the names of the stored form's keys, its flags and its item's name.
    constexpr std::size_t kStoredFormBytes = 160;
    EXPECT_LE(std::filesystem::file_size(defaultsFile), kCount * (answered.size() + kStoredFormBytes) + 1024);
  }
}

TEST_F(ShareStoreTest, SharesRoundTripWithEveryField) {
  // Backticks, quotes, a tab and characters beyond ASCII all have to survive being escaped on
  // writing and read back.
  auto full = userShare("files.test/`brenvoldFilesUserName`/\"q\" \u2713\t", "b\u00f6b \"x\"", ShareProtocol::webDAV);
  full->setPasswordId("ID-1");
  full->setShareManaged(true);
  full->setUserManaged(true);
  full->setPasswordManaged(true);
  full->setReachable(true);
  auto sso = userShare("smb://h/s", "alice", ShareProtocol::smb);
  sso->setUseSingleSignOn(true);
  auto bare = userShare("h.test/dav");
  const ShareManager::ShareList shares{full, sso, bare};
  manager->setShares(shares);
  manager->save();

  const auto back = manager->persistedShares();
  ASSERT_EQ(back.size(), shares.size());
  for (std::size_t i = 0; i < shares.size(); ++i) {
    // save() also fills in identifiers on these same objects, so the right-hand side is what was
    // really stored, not the shares as they were first built.
    EXPECT_EQ(back[i]->dictionaryRepresentation(), shares[i]->dictionaryRepresentation()) << i;
  }
  std::ifstream in(defaultsFile);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(R"("type":"string")"), std::string::npos) << "each share is written as its JSON";
}

TEST_F(ShareStoreTest, AListInTheTaggedFormOfEarlierVersionsStillReads) {
  // As the earlier versions wrote it: every value of each share tagged with its type.
  {
    std::ofstream out(defaultsFile);
    out << R"({
  "values": {
    "Shares": {
      "type": "array",
      "value": [
        {"type":"dictionary","value":{"passwordId":{"type":"string","value":"ID-1"},"passwordManaged":{"type":"bool","value":true},"path":{"type":"string","value":"files.test/\"q\" \u2713"},"reachable":{"type":"bool","value":true},"shareManaged":{"type":"bool","value":true},"shareProtocol":{"type":"string","value":"WEBDAV"},"useSingleSignOn":{"type":"bool","value":true},"userManaged":{"type":"bool","value":true},"username":{"type":"string","value":"bob"}}},
        {"type":"dictionary","value":{"passwordId":{"type":"string","value":"ID-2"},"passwordManaged":{"type":"bool","value":false},"path":{"type":"string","value":"smb://h/s"},"reachable":{"type":"bool","value":false},"shareManaged":{"type":"bool","value":false},"shareProtocol":{"type":"string","value":"SMB"},"useSingleSignOn":{"type":"bool","value":false},"userManaged":{"type":"bool","value":false}}}
      ]
    },
    "changed": {
      "type": "bool",
      "value": true
    }
  },
  "version": 1
})";
  }
  auto shares = manager->persistedShares();
  ASSERT_EQ(shares.size(), 2u);
  const Share& full = *shares[0];
  EXPECT_EQ(full.shareProtocol(), ShareProtocol::webDAV);
  EXPECT_EQ(full.path(), "files.test/\"q\" \u2713");
  EXPECT_EQ(full.username(), "bob");
  EXPECT_EQ(full.passwordId(), "ID-1");
  // The first share has every flag set and the second has none, so a flag that is ignored on
  // reading shows up in one of the two. The second also has no user name key, which must read as
  // no value.
  EXPECT_TRUE(full.passwordManaged() && full.reachable() && full.shareManaged() && full.useSingleSignOn() &&
              full.userManaged());
  const Share& bare = *shares[1];
  EXPECT_EQ(bare.shareProtocol(), ShareProtocol::smb);
  EXPECT_EQ(bare.path(), "smb://h/s");
  EXPECT_FALSE(bare.username());
  EXPECT_EQ(bare.passwordId(), "ID-2");
  EXPECT_FALSE(bare.passwordManaged() || bare.reachable() || bare.shareManaged() || bare.useSingleSignOn() ||
               bare.userManaged());
  // The older form counts as readable, so no copy may be put aside for it.
  EXPECT_TRUE(asideFiles().empty());

  // Saved again in the form of now, it reads the same.
  manager->setShares(shares);
  manager->save();
  const auto again = manager->persistedShares();
  ASSERT_EQ(again.size(), 2u);
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i]->dictionaryRepresentation(), shares[i]->dictionaryRepresentation()) << i;
  }
}

TEST_F(ShareStoreTest, WithoutTheSuiteNothingIsReadOrWritten) {
  // Switched off only after the fixture is set up. Saving has to stop before the keychain step, or
  // a password would remain there with no stored share referring to it.
  defaultsAvailable = false;
  auto own = userShare("files.test/dav", "bob");
  own->setNewPassword("typed");
  manager->setShares({own});
  manager->save();
  EXPECT_TRUE(keychainAccounts().empty()) << "not even the password";
  EXPECT_TRUE(fileProvider.signals().empty());
  EXPECT_TRUE(manager->persistedShares().empty());
}

TEST_F(ShareStoreTest, ACutOffFileIsMovedAsideAndTheListStartsFromTheServer) {
  {
    std::ofstream out(defaultsFile);
    // The array and the objects around it are never closed, so the file as a whole fails to parse,
    // unlike the next tests, where the JSON is valid and only a type is wrong.
    out << R"({"version": 1, "values": {"Shares": {"type": "array", "value": [)";
  }
  session->enrolled = true;
  auto server = Share::fromBrenvoldShare({ShareProtocol::smb, "smb://h/s", "u", "pw", false});
  dataSource->answer = ShareManager::ShareList{server};
  manager->reloadShares();
  platform::RunLoop::main().runUntilIdle();

  ASSERT_EQ(asideFiles().size(), 1u);
  EXPECT_TRUE(logged("corrupt defaults file"));
  ASSERT_EQ(manager->shares().size(), 1u);
  // Reads the file again, which shows that a new, readable one with the server's share has taken
  // the place of the broken one.
  EXPECT_EQ(storedList().size(), 1u);
}

TEST_F(ShareStoreTest, AListOfTheWrongTypeIsKeptBesideBeforeTheNextSave) {
  openDefaults()->setObject(PropertyList("not a list"), ShareManager::kSharesKey);
  manager->load(std::nullopt);

  EXPECT_TRUE(manager->shares().empty());
  const auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].filename(), "group.json.corrupt");
  // Opens the copy as a defaults file of its own, which proves that it is complete and still holds
  // the old value.
  EXPECT_EQ(platform::UserDefaults(aside[0]).stringForKey(ShareManager::kSharesKey), "not a list");
  EXPECT_TRUE(logged("is not a list"));
  EXPECT_TRUE(storedList().empty()) << "the load saved the empty list after keeping the old one";

  // The first load has left a valid empty list, so the second finds nothing wrong and adds no
  // copy.
  manager->load(std::nullopt);
  EXPECT_EQ(asideFiles().size(), 1u) << "nothing to keep any more";
}

TEST_F(ShareStoreTest, EntriesOfTheWrongTypeAreSkippedOneByOne) {
  // The first and last entries are good. The second is text instead of a dictionary, and the third
  // has a number as its path. The log counts entries from one, hence shares 2 and 3 below.
  storeList({PropertyList(Share(ShareProtocol::smb, "smb://h/one", "u").dictionaryRepresentation()),
             PropertyList("stray text"), PropertyList(Share::Dictionary{{"path", 5}, {"shareProtocol", "SMB"}}),
             PropertyList(Share(ShareProtocol::webDAV, "h.test/two", std::nullopt).dictionaryRepresentation())});
  auto shares = manager->persistedShares();
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0]->path(), "smb://h/one");
  EXPECT_EQ(shares[1]->path(), "h.test/two");
  EXPECT_TRUE(logged("Stored share 2 does not read as a share"));
  EXPECT_TRUE(logged("Stored share 3 does not read as a share"));
  // Two bad entries in one list lead to one copy, since the stored content is kept as a whole.
  EXPECT_EQ(asideFiles().size(), 1u);
  // Reading does not repair the stored list, so this call meets the same bad entries again and
  // must recognise that they are already kept.
  manager->persistedShares();
  EXPECT_EQ(asideFiles().size(), 1u) << "the same content is kept once";
}

}  // namespace
}  // namespace brenvold::testing
