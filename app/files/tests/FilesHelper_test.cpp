// SPDX-License-Identifier: Apache-2.0
#include "app/files/BrenvoldFilesHelper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/files/BrenvoldFiles.h"
#include "app/files/tests/FilesTestSupport.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/URL.h"
#include "platform/testing/HeapPeak.h"
#include "platform/testing/LargeJson.h"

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
  using Answer = brenvoldkit::Result<std::vector<ServerFilesConfiguration>>;
  EXPECT_FALSE(Source::shares(Answer(brenvoldkit::ApiError::connectionError(nullptr))));
  auto none = Source::shares(Answer(std::vector<ServerFilesConfiguration>{}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const auto decoded = platform::decodeJsonText<std::vector<ServerFilesConfiguration>>(
      R"([{"uuid":"1","shares":[{"protocol":"SMB","path":"smb://h/a","username":"u","useSingleSignOn":false},)"
      R"({"protocol":"WEBDAV","username":"u","useSingleSignOn":false},)"
      R"({"protocol":"WEBDAV","path":"h.test/b","useSingleSignOn":true}]},)"
      R"({"uuid":"2","shares":[{"protocol":"SMB","path":"smb://h/c","useSingleSignOn":false}]}])");
  ASSERT_TRUE(decoded);
  auto shares = Source::shares(Answer(decoded.value()));
  ASSERT_TRUE(shares);
  ASSERT_EQ(shares->size(), 2u);
  EXPECT_EQ((*shares)[0]->path(), "smb://h/a");
  EXPECT_EQ((*shares)[1]->path(), "h.test/b");
  auto empty = Source::shares(Answer(std::vector{ServerFilesConfiguration{"3", true, {}}}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// Shares made as the answer is read are those made of the kit's records of the same answer, on the
// view's road and the short text's road through the tree; what the records refuse is refused alike.
TEST(ServerShareList, MakesWhatTheRecordsOfTheSameAnswerMake) {
  const std::vector<std::string> answers{
      R"([{"uuid":"1","shares":[{"protocol":"SMB","path":"smb://u:p%40w@h/a","useSingleSignOn":false},)"
      R"({"protocol":"WEBDAV","username":"u","useSingleSignOn":false},)"
      R"({"protocol":"WEBDAV","path":"h.test/b","managedPassword":"m","useSingleSignOn":false},)"
      R"({"path":"smb://h/d","useSingleSignOn":false},)"
      R"({"protocol":"webdav","path":"h.test/c","username":"v","useSingleSignOn":true}]},)"
      R"({"uuid":"2","shares":[{"protocol":"SMB","path":"smb://h/c","useSingleSignOn":false}]}])",
      R"([{"shares":[]},{"shares":[{"protocol":"SMB","path":"x","useSingleSignOn":false}]}])",
      "[]",
      R"([{"shares":[{"protocol":"NFS","path":"x","useSingleSignOn":false}]}])",
      R"([{"shares":[{"protocol":"SMB","path":"x","useSingleSignOn":false},{"protocol":"SMB","path":"x"}]}])",
      R"([{"shares":[{"protocol":"SMB","path":"x","useSingleSignOn":false},7]}])",
      R"([{"shares":null}])",
      R"([{"uuid":"c"}])",
      R"([{"shares":{"protocol":"SMB","path":"x","useSingleSignOn":false}}])",
  };
  const auto describe = [](const std::vector<std::shared_ptr<Share>>& shares) {
    std::vector<std::pair<Share::Dictionary, std::optional<std::string>>> out;
    out.reserve(shares.size());
    for (const auto& share : shares) out.emplace_back(share->dictionaryRepresentation(), share->newPassword());
    return out;
  };
  for (const auto& answer : answers) {
    for (const bool padded : {false, true}) {
      SCOPED_TRACE(answer + (padded ? " padded past the tree's road" : ""));
      const std::string text = padded ? answer + std::string(std::size_t{70} << 10, ' ') : answer;
      const auto records = platform::decodeJsonText<std::vector<BrenvoldFilesConfiguration>>(text);
      const auto made = platform::decodeJsonText<std::vector<ServerFilesConfiguration>>(text);
      ASSERT_EQ(made.ok(), records.ok());
      if (!records) {
        EXPECT_EQ(made.error(), records.error());
        continue;
      }
      ASSERT_EQ(made.value().size(), records.value().size());
      for (std::size_t at = 0; at < records.value().size(); ++at) {
        std::vector<std::shared_ptr<Share>> expected;
        for (const auto& record : records.value()[at].shares) {
          if (auto share = Share::fromBrenvoldShare(record)) expected.push_back(std::move(share));
        }
        EXPECT_EQ(made.value()[at].uuid, records.value()[at].uuid);
        EXPECT_EQ(describe(made.value()[at].shares.shares), describe(expected));
      }
    }
  }
}

// A long list keeps no record of the answer beside each share made of it, and a share costs what it
// holds: about 190 bytes a share of a short path, where the records kept beside the shares make it
// 330, and a share with its rarely set members in place 250.
TEST(ServerShareList, ALongListKeepsTheSharesAlone) {
  constexpr std::size_t kCount = 20000;
  const std::string text = platform::testing::withListOf(
      R"([{"shares":@}])", R"({"protocol":"SMB","path":"smb://a/b","useSingleSignOn":false})", kCount);
  std::optional<std::size_t> peak;
  std::size_t made = 0;
  {
    platform::testing::HeapPeak heap;
    auto decoded = platform::decodeJsonText<std::vector<ServerFilesConfiguration>>(text);
    peak = heap.peak();
    ASSERT_TRUE(decoded);
    made = decoded.value().front().shares.shares.size();
  }
  EXPECT_EQ(made, kCount);
  if (!peak) GTEST_SKIP() << "this build cannot count the heap";
  EXPECT_LE(*peak, kCount * 240 + (std::size_t{64} << 10)) << *peak / kCount << " bytes a share";
}

}  // namespace
}  // namespace brenvold::testing
