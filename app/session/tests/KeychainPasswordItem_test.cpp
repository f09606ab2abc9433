// SPDX-License-Identifier: Apache-2.0
#include "app/session/KeychainPasswordItem.h"

#include <gtest/gtest.h>

#include "platform/security/InMemoryKeychain.h"

namespace brenvold {
namespace {

using platform::security::InMemoryKeychain;
using platform::security::Keychain;
using Kind = KeychainPasswordItem::KeychainError::Kind;

/// Counts the reads and writes that reach the store.
class CountingKeychain : public InMemoryKeychain {
 public:
  // Counts before passing the call on, so a lookup that finds nothing counts too. Listing through
  // copyAllMatching is not counted.
  platform::security::KeychainResult copyMatching(const platform::security::KeychainQuery& query,
                                                  platform::security::KeychainItem& item) override {
    ++reads;
    return InMemoryKeychain::copyMatching(query, item);
  }
  platform::security::KeychainResult add(const platform::security::KeychainQuery& attributes,
                                         const std::vector<std::uint8_t>& data) override {
    // Counted before the store decides, so an add refused because the item exists is a write as
    // well. The totals in the tests below depend on this.
    ++writes;
    return InMemoryKeychain::add(attributes, data);
  }
  platform::security::KeychainResult update(const platform::security::KeychainQuery& query,
                                            const std::vector<std::uint8_t>& data) override {
    ++writes;
    return InMemoryKeychain::update(query, data);
  }
  int reads = 0;
  int writes = 0;
};

class KeychainPasswordItemTest : public ::testing::Test {
 protected:
  // Installs this test's own store and keeps the one it replaces. GoogleTest builds a new fixture
  // object for each test, so items and counts start empty.
  void SetUp() override { previous = Keychain::setShared(keychain); }
  void TearDown() override { Keychain::setShared(previous); }

  // Runs the call and returns a copy of its KeychainError, or nullopt if nothing was thrown. An
  // exception of another type passes through and fails the test.
  template <class F>
  static std::optional<KeychainPasswordItem::KeychainError> errorOf(F&& f) {
    try {
      f();
    } catch (const KeychainPasswordItem::KeychainError& error) {
      return error;
    }
    return std::nullopt;
  }

  std::shared_ptr<CountingKeychain> keychain = std::make_shared<CountingKeychain>();
  std::shared_ptr<Keychain> previous;
};

TEST_F(KeychainPasswordItemTest, SavingTwiceUpdatesTheOneItem) {
  KeychainPasswordItem item{"svc", "alice", std::nullopt};
  item.savePassword("one");
  item.savePassword("two");
  EXPECT_EQ(item.readPassword(), "two");
  EXPECT_EQ(keychain->allItems().size(), 1u);
  item.savePassword("two");
  // "one" is added and "two" updates it, which makes two writes; the third save finds "two" stored
  // and stops there.
  EXPECT_EQ(keychain->writes, 2) << "a password stored already is not written again";

  KeychainPasswordItem empty{"svc", "empty", "group"};
  // An empty password is a stored item like others: it reads back as "" and does not count as
  // missing.
  empty.savePassword("");
  EXPECT_EQ(empty.readPassword(), "");
}

TEST_F(KeychainPasswordItemTest, AddingReadsNothingFirstAndSavesAsUsualWhereAnItemIsThere) {
  KeychainPasswordItem item{"svc", "0B5C1E2A-0000-4000-8000-000000000001", "group"};
  item.addPassword("one");
  // The add goes straight to the store. Reading comes into play only when the store refuses it.
  EXPECT_EQ(keychain->reads, 0);
  EXPECT_EQ(keychain->writes, 1);
  EXPECT_EQ(item.readPassword(), "one");

  // An item there already is kept as one: left as it is, or updated.
  item.addPassword("one");
  item.addPassword("two");
  EXPECT_EQ(item.readPassword(), "two");
  EXPECT_EQ(keychain->allItems().size(), 1u);
  // The first add made 1; the refused add of "one" makes 2, the refused add of "two" 3 and its
  // update 4.
  EXPECT_EQ(keychain->writes, 4) << "two refused adds and one update: the unchanged password is not written";

  // 0xC3 opens a two-byte UTF-8 character that 0x28 cannot continue, so these bytes are not text.
  // insertRaw places them without going through a password save.
  keychain->insertRaw({"svc", "binary", std::nullopt, std::vector<std::uint8_t>{0xC3, 0x28}});
  // The add is refused, the fallback has to read the item there, and that read fails before
  // anything is overwritten.
  EXPECT_EQ(errorOf([] {
              KeychainPasswordItem{"svc", "binary", std::nullopt}.addPassword("new");
            })->kind(),
            Kind::unexpectedPasswordData);
  EXPECT_EQ(keychain->allItems().back().data, (std::vector<std::uint8_t>{0xC3, 0x28}));
}

TEST_F(KeychainPasswordItemTest, ReadErrorsAreDistinct) {
  // No item for the account gives noPassword, the one case here that means there is nothing
  // stored.
  EXPECT_EQ(errorOf([] {
              KeychainPasswordItem{"svc", "nobody", std::nullopt}.readPassword();
            })->kind(),
            Kind::noPassword);

  keychain->insertRaw({"svc", "binary", std::nullopt, std::vector<std::uint8_t>{0xC3, 0x28}});
  // This item exists but has no data, so it must be reported as unexpected data and not as a
  // missing password.
  keychain->insertRaw({"svc", "nodata", std::nullopt, std::nullopt});
  KeychainPasswordItem binary{"svc", "binary", std::nullopt};
  EXPECT_EQ(errorOf([&] { binary.readPassword(); })->kind(), Kind::unexpectedPasswordData);
  EXPECT_EQ(errorOf([] {
              KeychainPasswordItem{"svc", "nodata", std::nullopt}.readPassword();
            })->kind(),
            Kind::unexpectedPasswordData);

  // Saving over data that is not text fails and leaves the item as it was.
  EXPECT_EQ(errorOf([&] { binary.savePassword("new"); })->kind(), Kind::unexpectedPasswordData);
  // Index 0 is the "binary" item, the first one put into this test's fresh store.
  EXPECT_EQ(keychain->allItems()[0].data, (std::vector<std::uint8_t>{0xC3, 0x28}));
}

TEST_F(KeychainPasswordItemTest, ListsAccountsOfAServiceAndRejectsItemsWithoutAccount) {
  // A service without items gives an empty list, not an error.
  EXPECT_TRUE(KeychainPasswordItem::passwordItems("svc", std::nullopt).empty());
  KeychainPasswordItem{"svc", "a", std::nullopt}.savePassword("1");
  KeychainPasswordItem{"svc", "b", std::nullopt}.savePassword("2");
  // An item of another service, which the listing of "svc" must leave out.
  KeychainPasswordItem{"other", "c", std::nullopt}.savePassword("3");
  auto items = KeychainPasswordItem::passwordItems("svc", std::nullopt);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].account, "a");
  EXPECT_EQ(items[1].account, "b");
  EXPECT_EQ(items[1].service, "svc");

  // One item without an account makes the whole listing fail, although "a" and "b" are still there
  // and readable.
  keychain->insertRaw({"svc", std::nullopt, std::nullopt, std::vector<std::uint8_t>{'x'}});
  EXPECT_EQ(errorOf([] { KeychainPasswordItem::passwordItems("svc", std::nullopt); })->kind(),
            Kind::unexpectedItemData);
}

/// Answers every call as a keychain does when no Secret Service can be reached.
class UnavailableKeychain : public Keychain {
 public:
  using Result = platform::security::KeychainResult;
  static Result unavailable() {
    return {platform::security::kKeychainNotAvailable,
            "Keychain unavailable: no Secret Service (org.freedesktop.secrets) reachable on the D-Bus session bus"};
  }
  // The scoped keychain is unavailable too, so code that narrows the scope first meets the same
  // failure.
  std::shared_ptr<Keychain> withScope(std::optional<std::string>) const override {
    return std::make_shared<UnavailableKeychain>();
  }
  Result copyMatching(const platform::security::KeychainQuery&, platform::security::KeychainItem&) override {
    return unavailable();
  }
  Result copyAllMatching(const platform::security::KeychainQuery&,
                         std::vector<platform::security::KeychainItem>&) override {
    return unavailable();
  }
  Result add(const platform::security::KeychainQuery&, const std::vector<std::uint8_t>&) override {
    return unavailable();
  }
  Result update(const platform::security::KeychainQuery&, const std::vector<std::uint8_t>&) override {
    return unavailable();
  }
  Result remove(const platform::security::KeychainQuery&) override { return unavailable(); }
  Result findAccount(const std::string&) override { return unavailable(); }
};

TEST_F(KeychainPasswordItemTest, UnreachableSecretServiceIsAnUnhandledErrorNamingIt) {
  // The return value can be dropped here: SetUp has already kept the original store, and TearDown
  // puts that one back.
  Keychain::setShared(std::make_shared<UnavailableKeychain>());
  // An unreachable store must not look like an empty one, which would give an empty list.
  EXPECT_EQ(errorOf([] { KeychainPasswordItem::passwordItems("svc", std::nullopt); })->kind(), Kind::unhandledError);
  // Saving must not take the failure for a missing item. Status and text of the store's result
  // have to arrive in the error, as the checks below show.
  auto error = errorOf([] { KeychainPasswordItem{"svc", "alice", std::nullopt}.savePassword("secret"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::unhandledError);
  EXPECT_EQ(error->status(), platform::security::kKeychainNotAvailable);
  EXPECT_NE(std::string(error->what()).find("no Secret Service"), std::string::npos) << error->what();
}

}  // namespace
}  // namespace brenvold
