// SPDX-License-Identifier: Apache-2.0
// Journeys through the program with debug logging on, then a search for every secret they handled:
// none may be in a log line, a defaults file or on screen, and a logout leaves nothing of the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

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

class SecretsAudit : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    platform::Log::setDebugEnabled(true);
    // Every password and device key of the demo counts, not only those typed.
    server->inspect([this](demo::DemoData& data) {
      for (const auto& user : data["users"]) {
        if (user.contains("password")) secrets_.insert(user["password"].get<std::string>());
      }
      for (const auto& device : data["devices"]) secrets_.insert(device["devicePassword"].get<std::string>());
    });
  }

  /// A start of the program, which the platform hands its push token as every start.
  void startWithPushToken(const std::vector<std::string>& arguments = {}) {
    start(arguments);
    platform::ui::Application::shared().deliverDeviceToken(kPushTokenBytes);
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
    EXPECT_EQ(ModernDataManager::instance()->currentAuthorization(), nullptr);
    auto manager = coordinator();
    EXPECT_EQ(manager->applicationList(), nullptr);
    EXPECT_EQ(manager->userModel(), nullptr);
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

  /// What the program showed: its output without the command lines (which echo what was typed).
  std::string screenText() const {
    std::istringstream all(out.str());
    std::string shown;
    for (std::string line; std::getline(all, line);) {
      if (line.rfind("> ", 0) != 0) shown += line + "\n";
    }
    return shown;
  }

  std::set<std::string> secrets_;
  std::set<std::string> sessionCookies_;
};

TEST_F(SecretsAudit, NoSecretOfTheJourneysIsLoggedStoredOrShownAndLogoutLeavesNothing) {
  keepDeviceUnenrolled();

  // Single sign-on through the demo's identity provider, then logout.
  startWithPushToken();
  ASSERT_EQ(send("tap Agree\ntap Next\ntap Login with School account\ntap Sign in as emma.employee\n"
                 "menu\nexpect Label \"EMMA EMPLOYEE\"\n"),
            0)
      << out.str();
  noteSessionCookies();
  ASSERT_NE(coordinator()->applicationList(), nullptr) << "she had a catalogue";
  ASSERT_EQ(send(kLogout), 0) << out.str();
  expectNothingOfTheUserLeft();
  quit();

  // A password login with saving on a phone that registers for push, then logout.
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOn));
  startWithPushToken();
  ASSERT_EQ(send(kPasswordLogin), 0) << out.str();
  noteSessionCookies();
  ASSERT_NE(coordinator()->applicationList(), nullptr) << "she had a catalogue";
  ASSERT_EQ(send(kLogout), 0) << out.str();
  expectNothingOfTheUserLeft();
  quit();

  // On a tablet the saved password logs her in at the start; the enrolment lookup binds the demo's
  // unbound tablet to her and its device key is kept. The next start logs in with that key.
  server->clearFaults();
  server->addFault(*demo::FaultRule::parse(kNoSingleSignOn));
  startWithPushToken(kTablet);
  ASSERT_EQ(send("tap Agree\nmenu\nexpect Label \"EMMA EMPLOYEE\"\nexpect Cell 2.1 \"Compliance\"\n"), 0) << out.str();
  noteSessionCookies();
  quit();
  const std::size_t passwordLogins = log.count("POST /vizaz/security/rest/auth/login");
  startWithPushToken(kTablet);
  ASSERT_EQ(send("tap Agree\nwait 1\nmenu\nexpect Label \"EMMA EMPLOYEE\"\n"), 0) << out.str();
  EXPECT_EQ(log.count("POST /vizaz/security/rest/auth/login"), passwordLogins) << "the device key logged in";
  noteSessionCookies();
  quit();

  // The planted secrets, and that the journeys really handled them.
  EXPECT_EQ(secrets_.count(kEmmaPassword), 1u);
  EXPECT_EQ(secrets_.count(kEnrolledDeviceKey), 1u);
  EXPECT_GE(sessionCookies_.size(), 4u) << "a session per login and the identity provider's";
  secrets_.insert(sessionCookies_.begin(), sessionCookies_.end());
  secrets_.insert(kPushToken);
  bool registered = false;
  server->inspect([&](demo::DemoData& data) { registered = printed(data["pushDevices"].dump(), kPushToken); });
  EXPECT_TRUE(registered) << "the push token reached the server";

  const auto lines = logLines();
  ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) { return line.rfind("debug ", 0) == 0; }));
  const auto defaults = filesUnder(dataHome() / "defaults");
  ASSERT_FALSE(defaults.empty());
  const std::string shown = screenText();
  for (const auto& secret : secrets_) {
    SCOPED_TRACE(secret);
    for (const auto& line : lines) EXPECT_FALSE(printed(line, secret)) << line;
    for (const auto& [path, text] : defaults) EXPECT_FALSE(printed(text, secret)) << path;
    EXPECT_FALSE(printed(shown, secret));
  }
}

}  // namespace
}  // namespace brenvold::testing
