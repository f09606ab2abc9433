// SPDX-License-Identifier: Apache-2.0
#include "app/session/BrenvoldKeychainManager.h"

#include <gtest/gtest.h>

#include "platform/security/InMemoryKeychain.h"

namespace brenvold {
namespace {

using platform::security::InMemoryKeychain;
using platform::security::Keychain;
using platform::security::KeychainItem;
using Manager = BrenvoldKeychainManager;

// Exercises the password helpers against an in-memory keychain installed as the shared one, which
// is how the static Manager calls reach it without being handed a store. Tests seed items through
// Manager or as raw records, then compare what is read back and which accounts remain. The shared
// keychain is global state, so each fixture test installs its own and puts the earlier one back.
// One test outside the fixture does that swap by hand, because it needs a subclass that counts
// calls.
class BrenvoldKeychainManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { previous = Keychain::setShared(keychain); }
  void TearDown() override { Keychain::setShared(previous); }

  // Goes past Manager, so the account keeps the spelling given. This is how an item such as
  // h|Alice gets in, which the saving by user name would turn into h|alice.
  void store(const std::string& account, const std::string& password, const std::string& service = "Brenvold") {
    keychain->insertRaw({service, account, std::nullopt, std::vector<std::uint8_t>(password.begin(), password.end())});
  }
  std::vector<std::string> accounts() const {
    std::vector<std::string> out;
    // An item without an account shows up as a marker instead of vanishing, so a stray record
    // still breaks a comparison.
    for (const auto& item : keychain->allItems()) out.push_back(item.account.value_or("<none>"));
    return out;
  }

  std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
  std::shared_ptr<Keychain> previous;
};

TEST_F(BrenvoldKeychainManagerTest, LoginPasswordIsSavedLowerCasedAndFoundUnderEitherSpelling) {
  // Building the account keeps the case; the lowering happens on saving, which is why the item
  // below is h|alice.
  EXPECT_EQ(Manager::accountOfUserNamed("Alice", "h"), "h|Alice");
  EXPECT_TRUE(Manager::saveBrenvoldPasswordOfUser("Alice", "pw", "h"));
  EXPECT_EQ(accounts(), std::vector<std::string>{"h|alice"});
  EXPECT_EQ(Manager::retrieveBrenvoldPasswordOfUser("Alice", "h"), "pw");
  EXPECT_EQ(Manager::retrieveBrenvoldPasswordOfUser("alice", "h"), "pw");
  EXPECT_EQ(Manager::retrieveBrenvoldPasswordOfUser("alice", "other"), std::nullopt);

  // Lowering has to cover letters beyond ASCII: an ASCII-only version would store h|Ärne and the
  // lookup of h|ärne would miss.
  EXPECT_TRUE(Manager::saveBrenvoldPasswordOfUser("ÄRNE", "pw2", "h"));
  EXPECT_EQ(Manager::retrievePasswordForAccount("h|ärne", "Brenvold", std::nullopt), "pw2");
}

TEST_F(BrenvoldKeychainManagerTest, ItemStoredUnderTypedNameIsFoundAndDeletedWithTheLowerCasedOne) {
  store("h|Alice", "typed");
  EXPECT_EQ(Manager::retrieveBrenvoldPasswordOfUser("Alice", "h"), "typed");
  // With both spellings stored, the lower-case item wins and the typed one is only the fallback.
  store("h|alice", "lower");
  EXPECT_EQ(Manager::retrieveBrenvoldPasswordOfUser("Alice", "h"), "lower");
  // Both items must go. If h|Alice stayed, the next read would fall back to it and bring a deleted
  // password back.
  Manager::deleteBrenvoldPasswordForUser("Alice", "h");
  EXPECT_TRUE(accounts().empty());
}

TEST_F(BrenvoldKeychainManagerTest, AbsentArgumentsWriteAndReadNothing) {
  EXPECT_FALSE(Manager::saveBrenvoldPasswordOfUser(std::nullopt, "pw", "h"));
  EXPECT_FALSE(Manager::saveBrenvoldPasswordOfUser("u", std::nullopt, "h"));
  EXPECT_FALSE(Manager::saveBrenvoldPasswordOfUser("u", "pw", std::nullopt));
  EXPECT_FALSE(Manager::savePasswordForAccount("a", "pw", std::nullopt, std::nullopt));
  EXPECT_TRUE(accounts().empty());
  // This item fits the user of the next read, so an empty result there comes from the absent
  // arguments and not from an empty store.
  store("h|u", "pw");
  EXPECT_EQ(Manager::retrievePassword("u", "h", std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(Manager::retrievePasswordForAccount(std::nullopt, "Brenvold", std::nullopt), std::nullopt);
  // An absent name must not act as a wildcard: the stored item has to survive both deletes.
  Manager::deleteBrenvoldPasswordForUser(std::nullopt, "h");
  Manager::deletePasswordForAccount(std::nullopt, "Brenvold", std::nullopt);
  EXPECT_EQ(accounts(), std::vector<std::string>{"h|u"});
}

TEST_F(BrenvoldKeychainManagerTest, AccountWithSeveralBarsNeverReachesAnotherAccount) {
  // Cutting h|Bob|x down to its first two parts and lowering them would give h|bob, so both
  // records are needed to expose a mix-up.
  store("h|bob", "bob's password");
  store("h|Bob|x", "x's password");
  EXPECT_EQ(Manager::retrievePasswordForAccount("h|Bob|x", "Brenvold", std::nullopt), "x's password");
  Manager::deletePasswordForAccount("h|Bob|x", "Brenvold", std::nullopt);
  EXPECT_EQ(accounts(), std::vector<std::string>{"h|bob"});
  // With its own item gone, the account must find nothing rather than fall through to bob's
  // password.
  EXPECT_EQ(Manager::retrievePasswordForAccount("h|Bob|x", "Brenvold", std::nullopt), std::nullopt);

  // An account saved for the user "Bob|X" is found again through the account form.
  EXPECT_TRUE(Manager::saveBrenvoldPasswordOfUser("Bob|X", "pw", "h"));
  EXPECT_EQ(Manager::retrievePasswordForAccount("h|Bob|X", "Brenvold", std::nullopt), "pw");
}

TEST_F(BrenvoldKeychainManagerTest, AccountFormsKeepTheAccountAsGiven) {
  EXPECT_TRUE(Manager::savePasswordForAccount("Share-1", "pw", "BrenvoldFilesKeychainService", "group.files"));
  EXPECT_EQ(keychain->allItems()[0].accessGroup, "group.files");
  EXPECT_EQ(Manager::retrievePasswordForAccount("Share-1", "BrenvoldFilesKeychainService", "group.files"), "pw");
  // The search takes the spelling literally, so share-1 does not find Share-1.
  EXPECT_EQ(Manager::searchPasswordForAccount("share-1", "BrenvoldFilesKeychainService", "group.files"), std::nullopt);
  // Saving the same account again replaces the password; the item count below stays at one.
  EXPECT_TRUE(Manager::savePasswordForAccount("Share-1", "pw2", "BrenvoldFilesKeychainService", "group.files"));
  EXPECT_EQ(Manager::searchPasswordForAccount("Share-1", "BrenvoldFilesKeychainService", "group.files"), "pw2");
  EXPECT_EQ(keychain->allItems().size(), 1u);

  store("h|Carol", "typed");
  EXPECT_EQ(Manager::retrievePasswordForAccount("h|Carol", "Brenvold", std::nullopt), "typed");
  Manager::deletePasswordForAccount("Share-1", "BrenvoldFilesKeychainService", "group.files");
  EXPECT_EQ(accounts(), std::vector<std::string>{"h|Carol"});
}

/// Counts the calls that reach the store (each one a round trip to the Secret Service).
class RoundTripCountingKeychain : public InMemoryKeychain {
 public:
  platform::security::KeychainResult copyMatching(const platform::security::KeychainQuery& query,
                                                  KeychainItem& item) override {
    // Counted before the lookup, so reads that find nothing count too. The test depends on that,
    // as its store stays empty.
    ++reads;
    return InMemoryKeychain::copyMatching(query, item);
  }
  platform::security::KeychainResult remove(const platform::security::KeychainQuery& query) override {
    ++removes;
    return InMemoryKeychain::remove(query);
  }
  int reads = 0;
  int removes = 0;
};

TEST(BrenvoldKeychainManagerCalls, ANameInLowerCaseIsAskedForAndDeletedOnce) {
  // No fixture restores the shared keychain here, so the checks are EXPECTs: an ASSERT would
  // return early and skip the restore at the end.
  auto counting = std::make_shared<RoundTripCountingKeychain>();
  auto previous = Keychain::setShared(counting);
  // (user name, calls per read or delete): a name typed otherwise has both spellings to look at.
  for (const auto& [user, calls] : {std::pair<std::string, int>{"alice", 1}, {"Alice", 2}}) {
    counting->reads = counting->removes = 0;
    EXPECT_EQ(Manager::retrieveBrenvoldPasswordOfUser(user, "h"), std::nullopt);
    EXPECT_EQ(Manager::retrievePasswordForAccount("h|" + user, "Brenvold", std::nullopt), std::nullopt);
    Manager::deleteBrenvoldPasswordForUser(user, "h");
    Manager::deletePasswordForAccount("h|" + user, "Brenvold", std::nullopt);
    // Each round reads twice, once by user and once by account. That makes 2 reads for alice and 4
    // for Alice, and the same for deletes.
    EXPECT_EQ(counting->reads, 2 * calls) << user;
    EXPECT_EQ(counting->removes, 2 * calls) << user;
  }
  Keychain::setShared(previous);
}

TEST_F(BrenvoldKeychainManagerTest, DeleteAllRemovesOnlyTheService) {
  Manager::deleteAllPasswordsForService("Brenvold", std::nullopt);  // nothing there: nothing happens
  store("h|a", "1");
  store("h|b", "2");
  // The service name begins with Brenvold, so this item would be lost if the match were by prefix
  // instead of the whole name.
  store("Device", "key", "Brenvold-Device-Key");
  Manager::deleteAllPasswordsForService("Brenvold", std::nullopt);
  EXPECT_EQ(accounts(), std::vector<std::string>{"Device"});
}

}  // namespace
}  // namespace brenvold
