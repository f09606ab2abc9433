// SPDX-License-Identifier: Apache-2.0
// The side menu's Files item through the program, against the demo server whose file-share
// configuration names the real WebDAV and SMB servers of scripts/with-services.sh (and one that is
// down).
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/files/BrenvoldFiles.h"
#include "app/files/SMBCheckProcess.h"
#include "app/files/Share.h"
#include "app/files/tests/FilesTestSupport.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "platform/testing/LoopbackListener.h"

namespace brenvold::testing {
namespace {

using platform::testing::serviceVariable;

/// Emma's password login with her password kept (the login copies it into the shares'
/// single-sign-on credential) or not.
std::string passwordLogin(bool keepPassword) {
  return std::string(
             "tap Agree\n"
             "tap Next\n"
             "type \"User name or e-mail\" emma.employee\\n\n") +
         (keepPassword ? "tap Save password\n" : "") +
         "type Password demo-emma-2024\\n\n"
         "menu\n"
         "expect Label \"EMMA EMPLOYEE\"\n";
}

/// A WebDAV server on loopback that answers every request "207 Multi-Status" (the share is
/// reachable) and counts the PROPFIND requests of each path.
class CountingWebDAVServer {
 public:
  CountingWebDAVServer() {
    thread_ = std::thread([this] { serve(); });
  }
  ~CountingWebDAVServer() {
    ending_ = true;
    ::shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }
  CountingWebDAVServer(const CountingWebDAVServer&) = delete;
  CountingWebDAVServer& operator=(const CountingWebDAVServer&) = delete;

  /// "http://127.0.0.1:<port>".
  std::string url() const { return listener_.url(); }
  std::map<std::string, int> propfinds() const {
    std::lock_guard lock(mutex_);
    return propfinds_;
  }

 private:
  void serve() {
    while (!ending_) {
      const int connection = ::accept(listener_.fd(), nullptr, nullptr);
      if (connection < 0) continue;
      std::string request;
      char buffer[4096];
      std::size_t end = std::string::npos;
      while ((end = request.find("\r\n\r\n")) == std::string::npos) {
        const auto n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      if (end != std::string::npos && request.rfind("PROPFIND ", 0) == 0) {
        const auto path = request.substr(9, request.find(' ', 9) - 9);
        std::lock_guard lock(mutex_);
        ++propfinds_[path];
      }
      const std::string answer = "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(connection, SHUT_WR);
      // The request's body is read to its end, so that closing sends no reset before the answer.
      while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(connection);
    }
  }

  platform::testing::LoopbackListener listener_{64};
  std::atomic<bool> ending_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, int> propfinds_;
  std::thread thread_;
};

class FilesProgramTest : public EmployeeJourneyFixture {
 protected:
  FilesProgramTest() { realFileShares = true; }

  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    platform::Log::setDebugEnabled(true);
  }

  /// No secret of the run on any screen the program printed (the typed commands aside) or in its log.
  void expectNoSecretShown(const std::vector<std::string>& secrets) {
    std::string screens;
    std::istringstream printedText(out.str());
    for (std::string line; std::getline(printedText, line);) {
      if (line.rfind("> ", 0) != 0) screens += line + "\n";
    }
    const auto lines = logLines();
    for (const auto& secret : secrets) {
      ASSERT_FALSE(secret.empty());
      EXPECT_FALSE(printed(screens, secret)) << "a screen shows " << secret;
      for (const auto& line : lines) EXPECT_FALSE(printed(line, secret)) << "logged: " << line;
    }
  }

  /// The passwords of the shares' own keychain items (not the users' single-sign-on credentials), sorted.
  std::vector<std::string> sharePasswords() const {
    std::vector<std::string> out;
    for (const auto& item : keychain->allItems()) {
      if (item.service != kFilesKeychainService || !item.account || item.account->find('|') != std::string::npos)
        continue;
      out.push_back(item.data ? std::string(item.data->begin(), item.data->end()) : "");
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  /// The stored share list as the file-provider extension reads it.
  std::string storedListText() const {
    std::ifstream file(dataHome() / "defaults" / (std::string(filesAccessGroup) + ".json"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  /// The screen the last command printed.
  std::string lastScreen() const {
    const std::string text = out.str();
    const auto command = text.rfind("\n> ");
    const auto start = command == std::string::npos ? 0 : text.find('\n', command + 1) + 1;
    return text.substr(start);
  }
};

TEST_F(FilesProgramTest, TheOrganisationsSharesShowTheirChecksAndOfferNoEdit) {
  start(kTablet);
  ASSERT_EQ(send(passwordLogin(true) + "select 3.1\n"
                                       "wait 2\n"
                                       "expect NavigationBar [\"Menu\"] \"Shares\"\n"),
            0)
      << out.str();
  // The enrolled tablet gets the organisation's shares: the single-sign-on WebDAV share opens with
  // Emma's kept login password, the SMB share with its managed account, the archive is down.
  const std::string shares = screenAfter("wait 2");
  EXPECT_TRUE(printed(shares,
                      "  Header \"Shares\"\n"
                      "  Cell 1.1 \"Single Sign On Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"
                      "  Cell 1.2 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"
                      "  Cell 1.3 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedFalse\"\n"
                      "  Cell 2.1 \"Add New Share...\" disabled\n"
                      "  Footer \"Shares are provided via managed configuration\"\n"))
      << shares;
  EXPECT_TRUE(printed(shares, "Footer \"Single Sign On with the current Brenvold user is available\"")) << shares;
  EXPECT_FALSE(printed(shares, "127.0.0.1")) << "a managed share's address shows:\n" << shares;

  // A managed list: no row can be deleted, nothing added, and the edit button goes at the next showing.
  EXPECT_EQ(send("delete 1.1\n"), 1);
  EXPECT_EQ(send("select 2.1\n"), 1);
  ASSERT_EQ(send("select 1.2\n"
                 "expect Label \"Share connection successful\"\n"
                 "expect TextField #url \"Managed Share\" placeholder=\"smb://<host>/<share>\" disabled\n"
                 "back\n"
                 "select 1.3\n"
                 "expect Label \"Share connection failed: Could not connect to share:\n"
                 "select 4.1\n"
                 "expect NavigationBar < \"Share\" \"Connection Check\"\n"
                 "back\n"
                 "back\n"
                 "expect [\"Edit\" disabled]\n"),
            0)
      << out.str();
  const std::string failure = screenAfter("select 4.1");
  EXPECT_TRUE(printed(failure, "TextView \"Share connection failed: Could not connect to share: ")) << failure;

  // The shares are stored for the file-provider extension; the keychain holds the SMB password.
  EXPECT_TRUE(BrenvoldKeychainManager::retrievePasswordForAccount(server->baseUrl() + "|emma.employee",
                                                                  std::string(kFilesKeychainService),
                                                                  std::string(filesAccessGroup)) == "demo-emma-2024");
  quit();
  expectNoSecretShown({"demo-emma-2024", serviceVariable("BRENVOLD_SMB_PASSWORD")});
}

TEST_F(FilesProgramTest, AUserAddsChecksEditsAndRemovesHerOwnSharesUpToFive) {
  keepDeviceUnenrolled();
  const std::string webdav = serviceVariable("BRENVOLD_WEBDAV_URL");
  const std::string webdavPassword = serviceVariable("BRENVOLD_WEBDAV_PASSWORD");
  const std::string smb = serviceVariable("BRENVOLD_SMB_URL");
  const std::string smbPassword = serviceVariable("BRENVOLD_SMB_PASSWORD");
  start();
  // Not kept, the login password gives no single-sign-on credential.
  ASSERT_EQ(send(passwordLogin(false) +
                 "select 3.1\n"
                 "expect Footer \"Enable Single Sign On with the current Brenvold user\"\n"
                 "expect-not Header \"Shares\"\n"
                 "expect Cell 2.1 \"Add New Share...\" >\n"
                 // A WebDAV share with its password: checked and reachable.
                 "select 2.1\n"
                 "expect TextField #url \"\" placeholder=\"smb://<host>/<share>\"\n"
                 "tap WebDAV\n"
                 "type url " +
                 webdav +
                 "\n"
                 "type username brenvold-test\n"
                 "type password " +
                 webdavPassword +
                 "\n"
                 "tap Save\n"
                 "wait 1\n"
                 "expect Cell 1.1 \"" +
                 webdav +
                 "\" >\n"
                 "expect ImageView #checkStatus \"connectedTrue\"\n"
                 // Editing: the shown result goes at the first change; a wrong password fails.
                 "select 1.1\n"
                 "expect Label \"Share connection successful\"\n"
                 "type password wrong-password\n"
                 "expect Label \"Connection not checked yet\"\n"
                 "tap Save\n"
                 "wait 1\n"
                 "expect ImageView #checkStatus \"connectedFalse\"\n"
                 "select 1.1\n"
                 "expect Label \"Share connection failed: Could not connect to share:\n"
                 "back\n"
                 // An SMB share.
                 "select 2.1\n"
                 "type url " +
                 smb +
                 "\n"
                 "type username brenvold-test\n"
                 "type password " +
                 smbPassword +
                 "\n"
                 "tap Save\n"
                 "wait 1\n"
                 "expect Cell 1.2 \"" +
                 smb +
                 "\" >\n"
                 "screen\n"),
            0)
      << out.str();
  const std::string listed = lastScreen();
  EXPECT_TRUE(printed(listed, "  Cell 1.2 \"" + smb + "\" >\n    ImageView #checkStatus \"connectedTrue\"")) << listed;

  // Three more make five: the add row is greyed out; a removal brings it back.
  std::string more;
  for (int i = 1; i <= 3; ++i) {
    more +=
        "select 2.1\n"
        "type url smb://127.0.0.1:1/share" +
        std::to_string(i) +
        "\n"
        "type username nobody\n"
        "type password nothing\n"
        "tap Save\n";
  }
  ASSERT_EQ(send(more + "wait 1\n"
                        "expect Cell 1.5 \"smb://127.0.0.1:1/share3\"\n"
                        "expect Cell 2.1 \"Add New Share...\" disabled\n"
                        "expect Footer \"Maximum number of shares configured\"\n"
                        "delete 1.5\n"
                        "expect-not share3\n"
                        "expect Cell 2.1 \"Add New Share...\" >\n"),
            0)
      << out.str();
  EXPECT_EQ(send("select 2.1\nexpect NavigationBar < \"Shares\" \"Share\"\nback\n"), 0) << out.str();

  // The single-sign-on credential, stored for the signed-in user, opens a WebDAV share by single
  // sign-on; the shares are reloaded and checked once it is stored.
  ASSERT_EQ(send("select 3.1\n"
                 "expect TextField #username \"emma.employee\" disabled\n"
                 "type password demo-emma-2024\n"
                 "tap Save\n"
                 "wait 2\n"
                 "expect Footer \"Single Sign On with the current Brenvold user is available\"\n"
                 "delete 1.4\n"
                 "select 2.1\n"
                 "tap WebDAV\n"
                 "type url " +
                 webdav +
                 "\n"
                 "tap singleSignOn\n"
                 "expect TextField #username \"emma.employee\" disabled\n"
                 "tap Save\n"
                 "wait 1\n"
                 "expect Cell 1.4 \"" +
                 webdav +
                 "\" >\n"
                 "screen\n"),
            0)
      << out.str();
  const std::string withSso = lastScreen();
  EXPECT_TRUE(printed(withSso, "  Cell 1.4 \"" + webdav + "\" >\n    ImageView #checkStatus \"connectedTrue\""))
      << withSso;
  bool failedToCopy = false;
  for (const auto& line : logLines()) failedToCopy |= printed(line, "Failed to set the SSO credentials for user");
  EXPECT_TRUE(failedToCopy);
  quit();
  expectNoSecretShown({"demo-emma-2024", webdavPassword, smbPassword, "wrong-password"});
}

TEST_F(FilesProgramTest, EveryStartKeepsOneKeychainItemPerShareWhosePasswordTheServerManages) {
  const std::string smbPassword = serviceVariable("BRENVOLD_SMB_PASSWORD");
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE(run);
    start(kTablet);
    // The first start enrols the tablet; the later ones sign in with its device key.
    ASSERT_EQ(send(run == 1 ? "tap dontShowAgain\n" + passwordLogin(false)
                            : "wait 1\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"),
              0)
        << out.str();
    quit();
    // The SMB share and the archive: one item each, holding the password the server sent.
    EXPECT_EQ(sharePasswords(), sorted({"demo-archive-password", smbPassword}));
  }
  EXPECT_GE(log.count("GET /brenvold/api/v1/authorizedDevice/filesConfigurations"), 5u) << "each start loaded the list";

  // A share the server no longer assigns takes its item along.
  server->inspect([](demo::DemoData& data) { data["filesConfigurations"][0]["shares"].erase(2); });
  start(kTablet);
  ASSERT_EQ(send("wait 1\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"), 0) << out.str();
  quit();
  EXPECT_EQ(sharePasswords(), std::vector<std::string>{smbPassword});
}

TEST_F(FilesProgramTest, CredentialsWrittenIntoAShareAddressReachNeitherTheLogNorTheStoredList) {
  const std::string smbUser = serviceVariable("BRENVOLD_SMB_USER");
  const std::string smbPassword = serviceVariable("BRENVOLD_SMB_PASSWORD");
  // The server names the SMB share's account only in its address, and the archive's password too.
  server->inspect([&](demo::DemoData& data) {
    auto& shares = data["filesConfigurations"][0]["shares"];
    std::string smb = shares[1]["path"];
    smb.insert(smb.find("://") + 3, smbUser + ":" + smbPassword + "@");
    shares[1]["path"] = smb;
    shares[1].erase("username");
    shares[1].erase("managedPassword");
    shares[2]["path"] = "https://demo-archive:archive-in-the-address@127.0.0.1:1/archive/";
    shares[2].erase("managedPassword");
  });
  start(kTablet);
  ASSERT_EQ(send(passwordLogin(false) +
                 "select 3.1\n"
                 "wait 2\n"
                 // The account from the address opens the SMB share.
                 "select 1.2\n"
                 "expect Label \"Share connection successful\"\n"
                 "expect TextField #username \"" +
                 smbUser + "\" disabled\n"),
            0)
      << out.str();
  quit();
  // The passwords went to the keychain, as managed ones; the stored addresses hold none.
  EXPECT_EQ(sharePasswords(), sorted({"archive-in-the-address", smbPassword}));
  const std::string stored = storedListText();
  EXPECT_TRUE(printed(stored, "https://127.0.0.1:1/archive/")) << stored;
  for (const auto& secret : {smbPassword, std::string("archive-in-the-address")}) {
    EXPECT_FALSE(printed(stored, secret)) << stored;
  }
  // The answer's copy in the debug log masks the addresses' user information.
  const auto lines = logLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const auto& line) { return printed(line, "://<redacted>@127.0.0.1"); }));
  expectNoSecretShown({smbPassword, "archive-in-the-address"});
}

TEST_F(FilesProgramTest, AScriptWaitsOnceForTheChecksOfALongListOfShares) {
  // The configuration names many more shares, all down: some SMB, most WebDAV.
  constexpr int kAdded = 60;
  server->inspect([](demo::DemoData& data) {
    auto& shares = data["filesConfigurations"][0]["shares"];
    for (int i = 0; i < kAdded; ++i) {
      const bool smb = i % 5 == 0;
      shares.push_back({{"protocol", smb ? "SMB" : "WEBDAV"},
                        {"path", (smb ? "smb://127.0.0.1:1/share" : "https://127.0.0.1:1/dav") + std::to_string(i)},
                        {"username", "demo-archive"},
                        {"managedPassword", "demo-archive-password"},
                        {"useSingleSignOn", false}});
    }
  });
  start(kTablet);
  const auto started = SMBCheckProcess::started();
  ASSERT_EQ(send(passwordLogin(true)), 0) << out.str();
  // The login's command came back once every check had answered, with no `wait`.
  const auto manager = dynamic_cast<BrenvoldFiles&>(coordinator()->user()->fileShares()).shareManager();
  EXPECT_EQ(manager->unfinishedChecks(), 0u);
  // The 13 SMB checks took a program for each that ran at once, not one each.
  EXPECT_LE(SMBCheckProcess::started() - started, ShareCheckQueue::kChecksAtOnce);
  EXPECT_GE(checkProgramsOfThisProcess(), 1u);
  ASSERT_EQ(manager->shares().size(), 3u + kAdded);
  for (std::size_t i = 2; i < manager->shares().size(); ++i) {
    const auto& share = *manager->shares()[i];
    ASSERT_TRUE(share.connectionCheckResult()) << i;
    EXPECT_FALSE(share.reachable()) << i;
  }
  // What the user sees is as with a short list: each share with its check.
  ASSERT_EQ(send("select 3.1\n"
                 "wait 2\n"
                 "expect Cell 1.2 \"Managed Share\" >\n"
                 "expect Cell 1.4 \"Managed Share\" >\n"),
            0)
      << out.str();
  const std::string shares = screenAfter("wait 2");
  EXPECT_TRUE(printed(shares,
                      "  Cell 1.3 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedFalse\"\n"
                      "  Cell 1.4 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedFalse\"\n"))
      << shares;
  // Once no check has come for a while, the programs that waited for one end.
  ASSERT_EQ(send("wait " + std::to_string(static_cast<int>(ShareManager::kCheckProgramsIdleEnd.count())) + "\n"), 0)
      << out.str();
  EXPECT_EQ(checkProgramsOfThisProcess(), 0u);
}

TEST_F(FilesProgramTest, EveryShareOfALongListIsCheckedAtTheLoad) {
  // 130 WebDAV shares, each with a path of its own on a server that counts what it is asked.
  constexpr int kShares = 130;
  CountingWebDAVServer dav;
  server->inspect([&](demo::DemoData& data) {
    auto& shares = data["filesConfigurations"][0]["shares"];
    shares.clear();
    for (int i = 0; i < kShares; ++i) {
      shares.push_back({{"protocol", "WEBDAV"},
                        {"path", dav.url() + "/dav" + std::to_string(i)},
                        {"username", "demo-archive"},
                        {"managedPassword", "demo-archive-password"},
                        {"useSingleSignOn", false}});
    }
  });
  start(kTablet);
  ASSERT_EQ(send(passwordLogin(true) + "select 3.1\n"
                                       "wait 5\n"
                                       "expect NavigationBar [\"Menu\"] \"Shares\"\n"),
            0)
      << out.str();
  const auto manager = dynamic_cast<BrenvoldFiles&>(coordinator()->user()->fileShares()).shareManager();
  EXPECT_EQ(manager->unfinishedChecks(), 0u);
  ASSERT_EQ(manager->shares().size(), static_cast<std::size_t>(kShares));
  // Each load asked the server once for every share, the last rows' as the first.
  const auto asked = dav.propfinds();
  EXPECT_EQ(asked.size(), static_cast<std::size_t>(kShares));
  const int loads = asked.empty() ? 0 : asked.begin()->second;
  EXPECT_GE(loads, 1);
  for (int i = 0; i < kShares; ++i) {
    const auto found = asked.find("/dav" + std::to_string(i));
    EXPECT_TRUE(found != asked.end() && found->second == loads) << "share " << i << " asked unlike the others";
    EXPECT_TRUE(manager->shares()[static_cast<std::size_t>(i)]->reachable()) << i;
  }
  // The last row shows its check, made at the load.
  for (int page = 0; page < kShares && !printed(lastScreen(), "Cell 1.130 "); ++page) {
    ASSERT_EQ(send("scroll down\n"), 0) << out.str();
  }
  const std::string bottom = lastScreen();
  EXPECT_TRUE(printed(bottom,
                      "  Cell 1.130 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"))
      << bottom;
  EXPECT_EQ(dav.propfinds(), asked) << "showing a row checked its share again";
}

TEST_F(FilesProgramTest, QuitEndsAnSMBCheckThatAServerHoldsAtOnce) {
  // A server that takes the connection and never answers holds the check up to its timeout.
  platform::testing::LoopbackListener silent(8);
  start(kTablet);
  ASSERT_EQ(send(passwordLogin(true)), 0) << out.str();
  const auto manager = dynamic_cast<BrenvoldFiles&>(coordinator()->user()->fileShares()).shareManager();
  auto held = std::make_shared<Share>(brenvoldkit::ShareProtocol::smb,
                                      "smb://127.0.0.1:" + std::to_string(silent.port()) + "/share", "u");
  held->setNewPassword("held-password");
  std::vector<ShareManager::SharePtr> answered;
  manager->checkConnection(held, [&](const ShareManager::SharePtr& share) { answered.push_back(share); });
  pollfd connecting{silent.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&connecting, 1, 60000), 1) << "the check did not connect";

  const auto quitting = std::chrono::steady_clock::now();
  quit();
  const auto took = std::chrono::steady_clock::now() - quitting;
  // Ended by the quit, not by its timeout: answered with no share, its program gone.
  EXPECT_LT(took, std::chrono::milliseconds(SMBCheckRequest::kDefaultTimeoutMilliseconds));
  EXPECT_EQ(answered, std::vector<ShareManager::SharePtr>{nullptr});
  EXPECT_FALSE(held->connectionCheckResult());
  EXPECT_EQ(checkProgramsOfThisProcess(), 0u);
}

}  // namespace
}  // namespace brenvold::testing
