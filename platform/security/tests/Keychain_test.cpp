// SPDX-License-Identifier: Apache-2.0
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/security/InMemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"

namespace platform::security {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string text(const std::optional<std::vector<std::uint8_t>>& data) {
  return data ? std::string(data->begin(), data->end()) : std::string("<no data>");
}

enum class Backend { inMemory, secretService };
void PrintTo(Backend backend, std::ostream* os) { *os << (backend == Backend::inMemory ? "in-memory" : "Secret Service"); }

/// The same behaviour is asked of both backends; the Secret Service one runs against the real
/// daemon that scripts/with-services.sh starts.
class KeychainBackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::secretService) {
      const char* flag = std::getenv("BRENVOLD_SECRET_SERVICE");
      if (!flag || std::string(flag) != "1") {
        FAIL() << "These tests need a running Secret Service: run them through scripts/with-services.sh "
                  "(it starts a private D-Bus session with an unlocked gnome-keyring and sets "
                  "BRENVOLD_SECRET_SERVICE=1).";
      }
      keychain = std::make_shared<SecretServiceKeychain>();
    } else {
      keychain = std::make_shared<InMemoryKeychain>();
    }
    // Test programs run in parallel against one daemon: every test gets its own service name.
    static std::atomic<int> counter{0};
    service = "brenvold-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(counter++);
  }
  void TearDown() override {
    if (keychain) keychain->remove({service, std::nullopt, std::nullopt});
  }

  std::shared_ptr<Keychain> keychain;
  std::string service;
};

TEST_P(KeychainBackendTest, SavesReadsUpdatesListsAndDeletes) {
  KeychainItem item;
  EXPECT_EQ(keychain->copyMatching({service, "alice", std::nullopt}, item).status, kKeychainItemNotFound);

  ASSERT_TRUE(keychain->add({service, "alice", std::nullopt}, bytes("first")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(item.service, service);
  EXPECT_EQ(item.account, "alice");
  EXPECT_EQ(item.accessGroup, std::nullopt);
  EXPECT_EQ(text(item.data), "first");

  EXPECT_EQ(keychain->add({service, "alice", std::nullopt}, bytes("again")).status, kKeychainDuplicateItem);
  ASSERT_TRUE(keychain->update({service, "alice", std::nullopt}, bytes("second")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "alice", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "second");

  ASSERT_TRUE(keychain->add({service, "bob", "group.files"}, bytes("")).ok());
  ASSERT_TRUE(keychain->copyMatching({service, "bob", "group.files"}, item).ok());
  EXPECT_EQ(text(item.data), "");
  EXPECT_EQ(keychain->copyMatching({service, "bob", "group.other"}, item).status, kKeychainItemNotFound);

  std::vector<KeychainItem> items;
  ASSERT_TRUE(keychain->copyAllMatching({service, std::nullopt, std::nullopt}, items).ok());
  ASSERT_EQ(items.size(), 2u);
  for (const auto& listed : items) {
    EXPECT_EQ(listed.service, service);
    EXPECT_FALSE(listed.data.has_value()) << "a listing carries no secrets";
  }
  ASSERT_TRUE(keychain->copyAllMatching({service, std::nullopt, "group.files"}, items).ok());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].account, "bob");

  EXPECT_TRUE(keychain->remove({service, "alice", std::nullopt}).ok());
  EXPECT_EQ(keychain->remove({service, "alice", std::nullopt}).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain->copyMatching({service, "alice", std::nullopt}, item).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain->update({service, "alice", std::nullopt}, bytes("x")).status, kKeychainItemNotFound);
  ASSERT_TRUE(keychain->copyMatching({service, "bob", std::nullopt}, item).ok()) << "the other item is kept";
}

TEST_P(KeychainBackendTest, ServicesAndAccountsDoNotLeakIntoEachOther) {
  ASSERT_TRUE(keychain->add({service, "h|bob", std::nullopt}, bytes("bob's")).ok());
  ASSERT_TRUE(keychain->add({service + "-other", "h|bob", std::nullopt}, bytes("other service")).ok());
  KeychainItem item;
  EXPECT_EQ(keychain->copyMatching({service, "h|bob|x", std::nullopt}, item).status, kKeychainItemNotFound);
  EXPECT_EQ(keychain->copyMatching({service, "h|bo", std::nullopt}, item).status, kKeychainItemNotFound);
  ASSERT_TRUE(keychain->copyMatching({service, "h|bob", std::nullopt}, item).ok());
  EXPECT_EQ(text(item.data), "bob's");
  std::vector<KeychainItem> items;
  EXPECT_EQ(keychain->copyAllMatching({service + "-none", std::nullopt, std::nullopt}, items).status,
            kKeychainItemNotFound);
  EXPECT_TRUE(items.empty());
  keychain->remove({service + "-other", std::nullopt, std::nullopt});
}

TEST_P(KeychainBackendTest, KeepsBytesThatAreNotText) {
  const std::vector<std::uint8_t> raw{0xFF, 0x00, 0xFE, 'a'};
  ASSERT_TRUE(keychain->add({service, "raw", std::nullopt}, raw).ok());
  KeychainItem item;
  ASSERT_TRUE(keychain->copyMatching({service, "raw", std::nullopt}, item).ok());
  EXPECT_EQ(item.data, raw);
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainBackendTest, ::testing::Values(Backend::inMemory, Backend::secretService),
                         [](const auto& info) {
                           return info.param == Backend::inMemory ? std::string("InMemory")
                                                                  : std::string("SecretService");
                         });

TEST(SecretServiceKeychainTest, UnreachableBusFailsWithAClearErrorAndStoresNothing) {
  SecretServiceKeychain keychain("unix:path=/nonexistent/brenvold-no-bus");
  KeychainItem item;
  for (const auto& result : {keychain.add({"svc", "acc", std::nullopt}, bytes("secret")),
                             keychain.copyMatching({"svc", "acc", std::nullopt}, item),
                             keychain.remove({"svc", "acc", std::nullopt})}) {
    EXPECT_EQ(result.status, kKeychainNotAvailable);
    EXPECT_NE(result.message.find("no Secret Service (org.freedesktop.secrets) reachable"), std::string::npos)
        << result.message;
    EXPECT_NE(result.message.find("/nonexistent/brenvold-no-bus"), std::string::npos) << result.message;
  }
}

TEST(SecretServiceKeychainDeathTest, SessionBusThatIsNotThereFailsWithAClearError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so that no connection made earlier in this one is reused.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brenvold-session-bus", 1);
        SecretServiceKeychain keychain;
        auto result = keychain.add({"svc", "acc", std::nullopt}, bytes("secret"));
        std::fprintf(stderr, "status=%d message=%s\n", result.status, result.message.c_str());
        std::exit(result.status == kKeychainNotAvailable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "status=-25291 message=Keychain unavailable: no Secret Service");
}

TEST(InMemoryKeychainTest, SharedKeychainCanBeReplacedForTests) {
  auto memory = std::make_shared<InMemoryKeychain>();
  auto old = Keychain::setShared(memory);
  EXPECT_EQ(Keychain::shared(), memory);
  Keychain::setShared(old);
}

}  // namespace
}  // namespace platform::security
