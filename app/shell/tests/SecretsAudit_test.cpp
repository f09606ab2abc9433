// SPDX-License-Identifier: Apache-2.0
// Journeys through the program with debug logging on, then a search for every secret they handled:
// none may be in a log line, a file the program wrote (in its data home or elsewhere) or on screen,
// everything it wrote (settings, the camera's files) is the owner's alone, and a logout leaves
// nothing of the user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "app/files/Share.h"
#include "app/shell/DataHome.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

/// The device token the platform hands the program; the program registers it as hex text.
const std::vector<std::uint8_t> kPushTokenBytes{0x5e, 0xc7, 0x3e, 0x70, 0x4b, 0x1d, 0x2a, 0x9f,
                                                0x61, 0x0c, 0xd4, 0x88, 0x37, 0xe2, 0x15, 0xab};
const std::string kPushToken = "5ec73e704b1d2a9f610cd48837e215ab";
const std::string kEmmaPassword = "demo-emma-2024";
/// The key of the tablet the enrolment hands out at a tablet's password login.
const std::string kEnrolledDeviceKey = "demo-device-key-6";
/// As scripts/run.sh runs the demo: the organisation names no single-sign-on provider.
const char* const kNoSingleSignOn = "status=404@GET /brenvold/api/v1/settings/customLoginSettings";

const char* kPasswordLogin =
    "tap Agree\n"
    "tap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "tap Save password\n"
    "type Password demo-emma-2024\\n\n"
    "menu\n"
    "expect Label \"EMMA EMPLOYEE\"\n";
const char* kLogout =
    "menu\n"
    "select 2.1\n"
    "expect placeholder=\"https://mdm.example.com\"\n";

/// The folders a program writes to outside its data home, as environment variables name them.
const char* const kElsewhere[] = {"HOME",           "TMPDIR",          "XDG_DATA_HOME",
                                  "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};

class SecretsAudit : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    platform::Log::setDebugEnabled(true);
    // The program's process writes under the mask that app/main.cpp sets.
    previousMask_ = ::umask(077);
    // Whatever the program writes outside its data home lands in a folder of this test's own.
    elsewhere_ = dataHome().string() + "-elsewhere";
    std::filesystem::remove_all(elsewhere_);
    for (const char* name : kElsewhere) {
      const char* value = std::getenv(name);
      previousEnvironment_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      const auto folder = elsewhere_ / name;
      std::filesystem::create_directories(folder);
      ::setenv(name, folder.c_str(), 1);
    }
    // Every password and device key of the demo counts, not only those typed: the users', the
    // devices' and the managed passwords of the file shares the demo hands out (its SMB share's).
    server->inspect([this](demo::DemoData& data) {
      for (const auto& user : data["users"]) {
        if (user.contains("password")) secrets_.insert(user["password"].get<std::string>());
      }
      for (const auto& device : data["devices"]) secrets_.insert(device["devicePassword"].get<std::string>());
      for (const auto& configuration : data["filesConfigurations"]) {
        for (const auto& share : configuration.value("shares", demo::Json::array())) {
          if (share.contains("managedPassword")) secrets_.insert(share["managedPassword"].get<std::string>());
        }
      }
    });
  }

  void TearDown() override {
    ProgramFixture::TearDown();
    for (const auto& [name, value] : previousEnvironment_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (previousMask_) ::umask(*previousMask_);
    if (!elsewhere_.empty()) std::filesystem::remove_all(elsewhere_);
  }

  /// A start as the program's own start makes it: on its data home, held and owner-only.
  void startOnDataHome(const std::vector<std::string>& arguments = {}) {
    auto home = DataHome::open(dataHome(), nullptr);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DataHome>>(home)) << std::get<std::string>(home);
    held_ = std::move(std::get<std::unique_ptr<DataHome>>(home));
    startWithPushToken(arguments);
  }
  void quitProgram() {
    quit();
    held_.reset();
  }

  /// A start of the program, which the platform hands its push token as every start.
  void startWithPushToken(const std::vector<std::string>& arguments = {}) {
    start(arguments);
    platform::ui::Application::shared().deliverDeviceToken(kPushTokenBytes);
  }

  /// Every file the program wrote: in its data home and elsewhere.
  std::vector<std::pair<std::string, std::string>> filesWritten() const {
    auto files = filesUnder(dataHome());
    auto more = filesUnder(elsewhere_);
    files.insert(files.end(), more.begin(), more.end());
    return files;
  }

  /// Every folder the program made is 0700 and every file 0600 (the folders that stand in for the
  /// user's own folders elsewhere aside).
  void expectAllWrittenIsTheOwnersAlone() const {
    namespace fs = std::filesystem;
    const auto modeOf = [](const fs::path& path) {
      char text[8];
      const auto mode = fs::symlink_status(path).permissions() & fs::perms::all;
      std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
      return std::string(text);
    };
    EXPECT_EQ(modeOf(dataHome()), "0700");
    for (const auto& folder : {dataHome(), elsewhere_}) {
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) {
          if (entry.path().parent_path() == elsewhere_) continue;
          EXPECT_EQ(modeOf(entry.path()), "0700") << entry.path();
        } else {
          EXPECT_EQ(modeOf(entry.path()), "0600") << entry.path();
        }
      }
    }
  }

  /// No secret in a log line, a written file or what the program printed (its screens and its
  /// echo of the commands, which masks what is typed into a password field).
  void expectNoSecretLoggedStoredOrShown() {
    const auto lines = logLines();
    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) { return line.rfind("debug ", 0) == 0; }));
    const auto files = filesWritten();
    ASSERT_TRUE(
        std::any_of(files.begin(), files.end(), [](const auto& file) { return printed(file.first, "/defaults/"); }));
    const std::string shown = out.str();
    for (const auto& secret : secrets_) {
      SCOPED_TRACE(secret);
      ASSERT_FALSE(secret.empty());
      for (const auto& line : lines) EXPECT_FALSE(printed(line, secret)) << line;
      for (const auto& [path, text] : files) EXPECT_FALSE(printed(text, secret)) << path;
      EXPECT_FALSE(printed(shown, secret));
    }
  }

  /// The password of a keychain item of the file shares' service; none when there is none.
  std::optional<std::string> sharesKeychainPassword(const std::string& account) const {
    for (const auto& item : keychain->allItems()) {
      if (item.service == kFilesKeychainService && item.account == account && item.data) {
        return std::string(item.data->begin(), item.data->end());
      }
    }
    return std::nullopt;
  }
  /// True when some keychain item holds `password`.
  bool keychainHolds(const std::string& password) const {
    const auto items = keychain->allItems();
    return std::any_of(items.begin(), items.end(), [&](const auto& item) {
      return item.data && std::string(item.data->begin(), item.data->end()) == password;
    });
  }

  /// The session cookies the demo server issued, as the program holds them now.
  void noteSessionCookies() {
    for (const auto& cookie : platform::HTTPCookieStorage::shared().cookies()) {
      if (cookie.name == "JSESSIONID" || cookie.name == "idp-session") sessionCookies_.insert(cookie.value);
    }
  }

  /// After a logout: no cookie, no authorization, no catalogue in memory or in any file of the
  /// data home (the response cache among them), and the server's session ended.
  void expectNothingOfTheUserLeft() {
    EXPECT_TRUE(platform::HTTPCookieStorage::shared().cookies().empty());
    EXPECT_TRUE(server->sessionUsers().empty());
    EXPECT_EQ(coordinator()->modern()->currentAuthorization(), nullptr);
    auto manager = coordinator();
    EXPECT_EQ(manager->models().applicationList(), nullptr);
    EXPECT_EQ(manager->models().userModel(), nullptr);
    std::vector<std::string> appUuids;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& app : data["apps"]) appUuids.push_back(app["uuid"].get<std::string>());
    });
    ASSERT_FALSE(appUuids.empty());
    for (const auto& [path, text] : filesUnder(dataHome())) {
      for (const auto& uuid : appUuids) EXPECT_FALSE(printed(text, uuid)) << path << " keeps the catalogue";
    }
  }

  static std::vector<std::pair<std::string, std::string>> filesUnder(const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      files.emplace_back(entry.path().string(), text.str());
    }
    return files;
  }

  std::set<std::string> secrets_;
  std::set<std::string> sessionCookies_;

 private:
  std::filesystem::path elsewhere_;
  std::map<std::string, std::optional<std::string>> previousEnvironment_;
  std::optional<::mode_t> previousMask_;
  std::unique_ptr<DataHome> held_;
};

TEST_F(SecretsAudit, NoSecretOfTheJourneysIsLoggedStoredOrShownAndLogoutLeavesNothing) {
  keepDeviceUnenrolled();

  // Single sign-on through the demo's identity provider, then logout.
  startOnDataHome();
  ASSERT_EQ(send("tap Agree\ntap Next\ntap Login with School account\ntap Sign in as emma.employee\n"
                 "menu\nexpect Label \"EMMA EMPLOYEE\"\n"),
            0)
      << out.str();
  noteSessionCookies();
  ASSERT_NE(coordinator()->models().applicationList(), nullptr) << "she had a catalogue";
  ASSERT_EQ(send(kLogout), 0) << out.str();
  expectNothingOfTheUserLeft();
  quitProgram();

  // A password login with saving on a phone that registers for push, a photo and a trimmed video
  // taken (the camera's files), then logout.
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOn));
  startOnDataHome();
  ASSERT_EQ(send(std::string(kPasswordLogin) + "select 3.2\n"
                                               "access camera grant\n"
                                               "access microphone grant\n"
                                               "capture photo\n"
                                               "tap Use\n"
                                               "expect ImageView #photo 64x48\n"),
            0)
      << out.str();
  expectAllWrittenIsTheOwnersAlone();
  ASSERT_EQ(send("tap Delete\n"
                 "alert Delete Photo\n"
                 "capture video 8 2 5\n"
                 "tap Use\n"
                 "expect VideoContainerView #video \"emma.employee Video\n"
                 "tap Menu\n"
                 "expect-not == presented\n"),
            0)
      << out.str();
  expectAllWrittenIsTheOwnersAlone();
  noteSessionCookies();
  ASSERT_NE(coordinator()->models().applicationList(), nullptr) << "she had a catalogue";
  ASSERT_EQ(send(kLogout), 0) << out.str();
  expectNothingOfTheUserLeft();
  quitProgram();

  // On a tablet the saved password logs her in at the start; the enrolment lookup binds the demo's
  // unbound tablet to her and its device key is kept. The next start logs in with that key.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOn));
  startOnDataHome(kTablet);
  ASSERT_EQ(send("tap Agree\nmenu\nexpect Label \"EMMA EMPLOYEE\"\nexpect Cell 2.1 \"Compliance\"\n"), 0) << out.str();
  noteSessionCookies();
  quitProgram();
  const std::size_t passwordLogins = log.count("POST /vizaz/security/rest/auth/login");
  startOnDataHome(kTablet);
  ASSERT_EQ(send("tap Agree\nwait 1\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"), 0) << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), passwordLogins) << "the device key logged in";
  noteSessionCookies();
  quitProgram();

  // The planted secrets, and that the journeys really handled them.
  EXPECT_EQ(secrets_.count(kEmmaPassword), 1u);
  EXPECT_EQ(secrets_.count(kEnrolledDeviceKey), 1u);
  EXPECT_GE(sessionCookies_.size(), 4u) << "a session per login and the identity provider's";
  secrets_.insert(sessionCookies_.begin(), sessionCookies_.end());
  secrets_.insert(kPushToken);
  bool registered = false;
  server->inspect([&](demo::DemoData& data) { registered = printed(data["pushDevices"].dump(), kPushToken); });
  EXPECT_TRUE(registered) << "the push token reached the server";

  expectNoSecretLoggedStoredOrShown();
  expectAllWrittenIsTheOwnersAlone();
}

/// The demo's file shares are the real WebDAV and SMB servers of scripts/with-services.sh.
class FileShareSecretsAudit : public SecretsAudit {
 protected:
  FileShareSecretsAudit() { realFileShares = true; }
};

TEST_F(FileShareSecretsAudit, NoSharePasswordOrSingleSignOnCopyIsLoggedStoredOrShown) {
  using platform::testing::serviceVariable;
  const std::string webdav = serviceVariable("BRENVOLD_WEBDAV_URL");
  const std::string webdavPassword = serviceVariable("BRENVOLD_WEBDAV_PASSWORD");
  const std::string smbPassword = serviceVariable("BRENVOLD_SMB_PASSWORD");
  /// Typed into the Files screens: a share's edited password and the single-sign-on credential.
  const std::string editedSharePassword = "audit-share-password-51f3";
  const std::string singleSignOnCopy = "audit-sso-copy-7c2e";
  ASSERT_EQ(secrets_.count(smbPassword), 1u) << "the demo hands out the SMB server's password";
  ASSERT_EQ(secrets_.count("demo-archive-password"), 1u);
  secrets_.insert({webdavPassword, editedSharePassword, singleSignOnCopy});
  const std::string singleSignOnAccount = server->baseUrl() + "|emma.employee";

  // On her phone: a password login that keeps the password (the files area keeps a copy as the
  // shares' single-sign-on credential), her own WebDAV share added with its password and edited,
  // the single-sign-on credential typed anew on its screen, then logout.
  keepDeviceUnenrolled();
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOn));
  startOnDataHome();
  ASSERT_EQ(send(std::string(kPasswordLogin) +
                 "select 3.1\n"
                 "select 2.1\n"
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
                 "expect ImageView #checkStatus \"connectedTrue\"\n"),
            0)
      << out.str();
  EXPECT_EQ(sharesKeychainPassword(singleSignOnAccount), kEmmaPassword) << "the login's copy";
  ASSERT_EQ(send("select 1.1\n"
                 "type password " +
                 editedSharePassword +
                 "\n"
                 "tap Save\n"
                 "wait 1\n"
                 "expect ImageView #checkStatus \"connectedFalse\"\n"
                 "select 3.1\n"
                 "expect TextField #username \"emma.employee\" disabled\n"
                 "type password " +
                 singleSignOnCopy +
                 "\n"
                 "tap Save\n"
                 "wait 2\n"),
            0)
      << out.str();
  EXPECT_EQ(sharesKeychainPassword(singleSignOnAccount), singleSignOnCopy);
  EXPECT_TRUE(keychainHolds(editedSharePassword));
  noteSessionCookies();
  // Her share and credentials go at the logout: seen before it as after.
  expectNoSecretLoggedStoredOrShown();
  ASSERT_EQ(send(kLogout), 0) << out.str();
  quitProgram();

  // On the tablet her saved password logs her in at the start and the enrolment binds the tablet
  // to her: the organisation's shares, the single-sign-on WebDAV share opening with her kept
  // password, the SMB share with the password the server hands out, one down.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOn));
  startOnDataHome(kTablet);
  ASSERT_EQ(send("tap Agree\nmenu\nexpect Label \"EMMA EMPLOYEE\"\nselect 3.1\nwait 2\n"), 0) << out.str();
  const std::string shares = screenAfter("wait 2", 2);
  EXPECT_TRUE(printed(shares,
                      "  Cell 1.1 \"Single Sign On Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"
                      "  Cell 1.2 \"Managed Share\" >\n"
                      "    ImageView #checkStatus \"connectedTrue\"\n"))
      << shares;
  ASSERT_EQ(send("select 1.2\nexpect Label \"Share connection successful\"\nback\nselect 1.3\nback\n"), 0) << out.str();
  EXPECT_TRUE(keychainHolds(smbPassword)) << "the SMB password the server handed out";
  noteSessionCookies();
  quitProgram();

  secrets_.insert(sessionCookies_.begin(), sessionCookies_.end());
  expectNoSecretLoggedStoredOrShown();
  expectAllWrittenIsTheOwnersAlone();
}

}  // namespace
}  // namespace brenvold::testing
