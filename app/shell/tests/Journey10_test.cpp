// SPDX-License-Identifier: Apache-2.0
// File shares end to end on the school's shared tablet, against the real WebDAV and SMB servers of
// scripts/with-services.sh: a student's own share, the school's shares with her single-sign-on
// credential, and nothing of hers left for the next user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/files/Share.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::serviceVariable;

class Journey10 : public EmployeeJourneyFixture {
 protected:
  Journey10() { realFileShares = true; }

  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    configureSharedTablet();
    // The school assigns its shares from the second part on.
    server->inspect([&](demo::DemoData& data) {
      schoolShares_ = data["filesConfigurations"];
      data["filesConfigurations"] = demo::Json::array();
    });
  }

  void assignSchoolShares() {
    server->inspect([&](demo::DemoData& data) { data["filesConfigurations"] = schoolShares_; });
  }

  /// Feeds a part of the journey, the WebDAV server's address in place of "{webdavShare}".
  int sendPart(const std::string& name) { return sendJourney(name, {{"{webdavShare}", webdav}}); }

  /// The stored share list of the application group, as the file-provider extension reads it.
  platform::PropertyList::Array storedShares() {
    platform::UserDefaults::suite(filesAccessGroup)->synchronize();
    platform::UserDefaults group(dataHome() / "defaults" / (std::string(filesAccessGroup) + ".json"));
    EXPECT_TRUE(group.boolForKey("changed"));
    const auto shares = group.objectForKey("Shares");
    const auto* list = shares ? shares->getIf<platform::PropertyList::Array>() : nullptr;
    EXPECT_NE(list, nullptr);
    return list ? *list : platform::PropertyList::Array{};
  }

  /// The file-share credentials in the keychain, by account.
  std::vector<std::string> shareCredentials() const {
    std::vector<std::string> accounts;
    for (const auto& item : keychain->allItems()) {
      if (item.service == kFilesKeychainService) accounts.push_back(item.account.value_or("(no account)"));
    }
    return accounts;
  }

  /// No file of the data home holds any of `texts`.
  void expectNoFileHolds(const std::vector<std::string>& texts) {
    for (const auto& entry : fs::recursive_directory_iterator(dataHome())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream content;
      content << file.rdbuf();
      for (const auto& text : texts) EXPECT_FALSE(printed(content.str(), text)) << entry.path() << " holds " << text;
    }
  }

  const std::string webdav = serviceVariable("BRENVOLD_WEBDAV_URL");

 private:
  demo::Json schoolShares_;
};

TEST_F(Journey10, OwnShareSchoolSharesAndNothingLeftForTheNextUser) {
  const std::string smbPassword = serviceVariable("BRENVOLD_SMB_PASSWORD");
  start(kTablet);

  // Sam's own share: its check failed with the mistyped password and passed with the right one;
  // removed, and Sam logged out from the tablet, nothing of it is left.
  ASSERT_EQ(sendPart("10-files-1.txt"), 0) << out.str();
  EXPECT_TRUE(printed(screenAfter("tap Save", 2),
                      "Cell 1.1 \"" + webdav + "\" >\n    ImageView #checkStatus \"connectedTrue\""))
      << screenAfter("tap Save", 2);
  EXPECT_TRUE(storedShares().empty());
  EXPECT_EQ(shareCredentials(), std::vector<std::string>{});
  EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());
  EXPECT_TRUE(server->sessionUsers().empty());
  EXPECT_EQ(deviceRecord(kSharedTablet)["sharedDeviceStatus"], "SHARED_USER_NOT_LOGGED_IN");
  expectNoFileHolds({"demo-sam-2024", "demo-sam-2042", webdav});

  // The school's shares: the single-sign-on share reachable with the credential his login stored,
  // the SMB share reachable, the archive down. The credential was in the keychain when the shares
  // were fetched; his logout from the tablet took it and everything else.
  assignSchoolShares();
  std::mutex mutex;
  std::vector<std::string> whileSignedIn;
  setOnRequest([&](const std::string& request) {
    if (!request.starts_with("GET /brenvold/api/v1/authorizedDevice/filesConfigurations")) return;
    std::lock_guard lock(mutex);
    whileSignedIn = shareCredentials();
  });
  ASSERT_EQ(sendPart("10-files-2.txt"), 0) << out.str();
  setOnRequest(nullptr);
  const std::string shares = screenAfter("screen", 2);  // the first is the launch's
  EXPECT_TRUE(printed(shares,
                      "  Cell 1.1 \"Single Sign On Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"
                      "  Cell 1.2 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"
                      "  Cell 1.3 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedFalse\"\n"))
      << shares;
  const std::string ssoAccount = server->baseUrl() + "|sam.student";
  {
    std::lock_guard lock(mutex);
    EXPECT_NE(std::find(whileSignedIn.begin(), whileSignedIn.end(), ssoAccount), whileSignedIn.end())
        << ::testing::PrintToString(whileSignedIn);
  }
  EXPECT_TRUE(storedShares().empty());
  EXPECT_EQ(shareCredentials(), std::vector<std::string>{});
  EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());
  EXPECT_TRUE(server->sessionUsers().empty());
  expectNoFileHolds({"demo-sam-2024", smbPassword, "sam.student"});

  // Sofia, next on the tablet, finds the school's shares without Sam's credential.
  ASSERT_EQ(sendPart("10-files-3.txt"), 0) << out.str();
  const std::string sofia = out.str().substr(out.str().find("> type \"User name or e-mail\" sofia.student"));
  std::istringstream lines(sofia);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("> ", 0) == 0) continue;  // the script's own commands
    for (const char* trace : {"Sam", "sam.student"}) EXPECT_FALSE(printed(line, trace)) << line;
  }
  for (const auto& account : shareCredentials()) EXPECT_FALSE(printed(account, "sam.student")) << account;
  quit();
}

}  // namespace
}  // namespace brenvold::testing
