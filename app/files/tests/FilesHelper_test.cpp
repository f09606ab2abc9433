// SPDX-License-Identifier: Apache-2.0
#include "app/files/BrenvoldFilesHelper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/files/BrenvoldFiles.h"
#include "app/files/tests/FilesTestSupport.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/URL.h"

namespace brenvold::testing {
namespace {

using brenvoldkit::BrenvoldFilesConfiguration;
using brenvoldkit::ShareProtocol;

class FilesHelperTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    helper = std::make_unique<BrenvoldFilesHelper>(manager, cookies);
    cookies.setCookiesFromResponse({"JSESSIONID=abc; Path=/"}, *platform::URL::fromString(kServerUrl));
  }

  /// An earlier session of a device that is not enrolled: a user share with its own password, a
  /// single-sign-on share, and the user's credential; then a server list displaced a user share.
  void arrangeEarlierSessions() {
    storePassword(std::string(kServerUrl) + "|alice", "login-pw");
    auto earlier = makeManager();
    auto displaced = userShare("h.test/displaced", "bob");
    displaced->setNewPassword("displaced-pw");
    earlier->setShares({displaced});
    earlier->save();
    displacedItem = *displaced->passwordId();
    auto own = userShare("h.test/own", "bob");
    own->setNewPassword("own-pw");
    earlier->load(
        ShareManager::ShareList{Share::fromBrenvoldShare({ShareProtocol::smb, "smb://h/s", "u", "managed-pw", false})});
    earlier->load(ShareManager::ShareList{});  // the server assigns nothing any more
    earlier->setShares({own});
    earlier->save();
    ownItem = *own->passwordId();
    platform::RunLoop::main().runUntilIdle();
  }

  platform::HTTPCookieStorage cookies;
  std::unique_ptr<BrenvoldFilesHelper> helper;
  std::string displacedItem;
  std::string ownItem;
};

TEST_F(FilesHelperTest, LogoutOfAnEnrolledDeviceThatIsNotSharedLeavesEverything) {
  arrangeEarlierSessions();
  session->enrolled = true;
  const auto accounts = keychainAccounts();
  const auto list = storedList();
  helper->clearFileSharesOnLogout();
  EXPECT_EQ(keychainAccounts(), accounts);
  EXPECT_EQ(storedList(), list);
  EXPECT_EQ(cookies.cookies().size(), 1u);
}

TEST_F(FilesHelperTest, LogoutOfASharedDeviceRemovesCredentialsListAndCookies) {
  arrangeEarlierSessions();
  session->enrolled = true;
  session->shared = true;
  helper->clearFileSharesOnLogout();
  EXPECT_TRUE(keychainAccounts().empty());
  EXPECT_TRUE(storedList().empty());
  EXPECT_TRUE(openDefaults()->boolForKey(ShareManager::kChangedKey));
  EXPECT_TRUE(manager->shares().empty());
  EXPECT_TRUE(cookies.cookies().empty());
}

TEST_F(FilesHelperTest, LogoutOfADeviceThatIsNotEnrolledKeepsTheSharesWithoutPasswords) {
  arrangeEarlierSessions();
  ASSERT_EQ(keychainPassword(displacedItem), "displaced-pw");
  const auto signals = fileProvider.signals().size();
  helper->clearFileSharesOnLogout();

  ASSERT_EQ(manager->shares().size(), 1u);
  EXPECT_EQ(manager->shares()[0]->passwordId(), ownItem) << "the reference stays";
  const auto list = storedList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].getIf<Share::Dictionary>()->at("reachable"), platform::PropertyList(false));
  EXPECT_TRUE(keychainAccounts().empty()) << "own, displaced and single-sign-on items are gone";
  EXPECT_EQ(fileProvider.signals().size(), signals + 1);
  EXPECT_EQ(cookies.cookies().size(), 1u);
}

TEST_F(FilesHelperTest, EveryLogoutStopsTheChecksUnderWayBeforeTheUserLeaves) {
  struct Device {
    const char* name;
    bool enrolled;
    bool shared;
  };
  for (const Device device :
       {Device{"personal", true, false}, Device{"shared", true, true}, Device{"unenrolled", false, false}}) {
    SCOPED_TRACE(device.name);
    session->enrolled = device.enrolled;
    session->shared = device.shared;
    // Each user's files have a manager of their own.
    session->lifetime = UserLifetime::make();
    manager = makeManager();
    helper = std::make_unique<BrenvoldFilesHelper>(manager, cookies);
    checker->hold = true;
    const std::size_t before = checker->count();
    manager->load(ShareManager::ShareList{userShare("h.test/a", "u"), userShare("h.test/b", "u")});
    ASSERT_EQ(checker->count(), before + 2);
    helper->clearFileSharesOnLogout();
    for (std::size_t i = before; i < before + 2; ++i) EXPECT_TRUE(checker->stops[i]->stopped());
    session->lifetime->end();
    for (int i = 0; i < 2; ++i) checker->answerNext();
    platform::RunLoop::main().runUntilIdle();
  }
}

TEST_F(FilesHelperTest, StoresTheSavedLoginPasswordAsTheSingleSignOnCredential) {
  helper->saveSingleSignOnCredentials();
  EXPECT_TRUE(logged("Failed to set the SSO credentials for user"));
  EXPECT_TRUE(keychainAccounts().empty());

  session->loginPasswords[std::string(kServerUrl) + "|Alice"] = "";
  helper->saveSingleSignOnCredentials();
  EXPECT_TRUE(keychainAccounts().empty()) << "an empty password is no credential";

  session->loginPasswords[std::string(kServerUrl) + "|Alice"] = "login-pw";
  helper->saveSingleSignOnCredentials();
  EXPECT_TRUE(logged("Successfully set the SSO credentials for user"));
  EXPECT_EQ(keychainPassword(std::string(kServerUrl) + "|alice"), "login-pw");
  EXPECT_TRUE(fileProvider.signals().empty()) << "the list is neither saved nor reloaded";
}

TEST(BrenvoldClientDataSource, TakesTheSharesOfTheFirstConfigurationOnly) {
  using Source = BrenvoldFiles::BrenvoldClientDataSource;
  using Answer = brenvoldkit::Result<std::vector<BrenvoldFilesConfiguration>>;
  EXPECT_FALSE(Source::shares(Answer(brenvoldkit::ApiError::connectionError(nullptr))));
  auto none = Source::shares(Answer(std::vector<BrenvoldFilesConfiguration>{}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  BrenvoldFilesConfiguration first{"1",
                                   true,
                                   {{ShareProtocol::smb, "smb://h/a", "u", std::nullopt, false},
                                    {ShareProtocol::webDAV, std::nullopt, "u", std::nullopt, false},
                                    {ShareProtocol::webDAV, "h.test/b", std::nullopt, std::nullopt, true}}};
  BrenvoldFilesConfiguration second{"2", true, {{ShareProtocol::smb, "smb://h/c", "u", std::nullopt, false}}};
  auto shares = Source::shares(Answer(std::vector{first, second}));
  ASSERT_TRUE(shares);
  ASSERT_EQ(shares->size(), 2u);
  EXPECT_EQ((*shares)[0]->path(), "smb://h/a");
  EXPECT_EQ((*shares)[1]->path(), "h.test/b");
  auto empty = Source::shares(Answer(std::vector{BrenvoldFilesConfiguration{"3", true, {}}}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace brenvold::testing
