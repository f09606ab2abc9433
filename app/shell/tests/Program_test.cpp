// SPDX-License-Identifier: Apache-2.0
// The program's driver loop on a script against the demo server on loopback, as scripts/run.sh runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/shell/ProgramDriver.h"
#include "app/shell/tests/DataManagerFixture.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvold::testing {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = platform::Log::setSink([](const platform::LogRecord&) {});
    previousKeychain_ = platform::security::Keychain::setShared(std::make_shared<platform::security::InMemoryKeychain>());
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    dataHome_ = std::filesystem::temp_directory_path() /
                ("brenvold-program-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataHome_);
    std::filesystem::create_directories(dataHome_);

    demo::DemoServerOptions options;
    options.requestObserver = [this](const std::string& request) { log.add(request); };
    std::string error;
    server = std::make_unique<demo::DemoServer>(options, demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error));
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server->start().has_value());
    // As in scripts/run.sh: no unbound tablet is handed out, so the user stays unenrolled and the
    // menu offers the logout.
    server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/devices/unbounded"));
  }

  void TearDown() override {
    server->stop();
    platform::UserDefaults::setRootForTesting(std::nullopt);
    platform::FileManager::setDefaultRootForTesting(std::nullopt);
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    platform::security::Keychain::setShared(previousKeychain_);
    platform::Log::setSink(previousSink_);
    std::filesystem::remove_all(dataHome_);
  }

  /// Runs the program on `script` as a script from standard input; its exit code.
  int run(const std::string& script) {
    std::istringstream in(script);
    return runProgram({"--server", server->baseUrl(), "--data-home", dataHome_.string()}, in, out, err, false);
  }

  /// What the program printed after the `occurrence`-th "> command" line, up to the next command.
  std::string screenAfter(const std::string& command, int occurrence = 1) const {
    const std::string text = out.str();
    const std::string marker = "> " + command + "\n";
    std::size_t at = std::string::npos;
    for (std::size_t from = 0; occurrence-- > 0; from = at + 1) {
      at = text.find(marker, from);
      if (at == std::string::npos) return "(no command " + command + ")";
    }
    const auto start = at + marker.size();
    const auto end = text.find("\n> ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }

  RequestLog log;
  std::unique_ptr<demo::DemoServer> server;
  std::ostringstream out;
  std::ostringstream err;

 private:
  std::filesystem::path dataHome_;
  platform::Log::Sink previousSink_;
  std::shared_ptr<platform::security::Keychain> previousKeychain_;
};

bool printed(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ProgramTest, DemoScriptLogsInThroughTheLoginScreenUsesTheMenuAndLogsOut) {
  ASSERT_EQ(run("tap Agree\n"
                "tap Next\n"
                "tap Login with School account\n"
                "tap Sign in as emma.employee\n"
                "menu\n"
                "select 3.1\n"
                "menu\n"
                "select 2.1\n"),
            0)
      << out.str() << err.str();

  // Launch: the login screen with the data-collection notice over it, the server preset.
  const std::string launch = out.str().substr(0, out.str().find("\n> "));
  EXPECT_TRUE(printed(launch, "Data collection disclaimer")) << launch;
  const std::string serverStep = screenAfter("tap Agree");
  EXPECT_TRUE(printed(serverStep, "TextField \"" + server->baseUrl() + "\"")) << serverStep;
  EXPECT_FALSE(printed(serverStep, "Data collection disclaimer")) << serverStep;

  // The server names a single-sign-on provider; the identity provider's page lists the users.
  EXPECT_TRUE(printed(screenAfter("tap Next"), "Button #Submit \"Login with School account\""));
  const std::string provider = screenAfter("tap Login with School account");
  EXPECT_TRUE(printed(provider, "[Sign in as emma.employee]")) << provider;

  // Signed in: the side menu from the user's rights and the server's settings.
  const std::string menu = screenAfter("menu");
  for (const char* part : {"TableView #menu", "Label \"DEMO SCHOOL\"", "Cell 1.1 \"Apps\"", "Label \"EMMA EMPLOYEE\"",
                           "Cell 2.1 \"Logout\"", "Cell 3.1 \"FAQ\""}) {
    EXPECT_TRUE(printed(menu, part)) << part << " missing in\n" << menu;
  }
  const std::string faq = screenAfter("select 3.1");
  EXPECT_TRUE(printed(faq, "NavigationBar [\"Menu\"] \"FAQ\"")) << faq;
  EXPECT_TRUE(printed(faq, "How do I get an app?")) << faq;

  // Logout: back at the login screen's first step, no menu left.
  const std::string loggedOut = screenAfter("select 2.1");
  EXPECT_TRUE(printed(loggedOut, "placeholder=\"https://mdm.example.com\"")) << loggedOut;
  EXPECT_TRUE(printed(loggedOut, "Button #Submit \"Next\"")) << loggedOut;
  EXPECT_FALSE(printed(loggedOut, "TableView #menu")) << loggedOut;

  // The server saw the sign-in, the session in use and the logout, in that order.
  const auto seen = log.requests({"/brenvold/sso/signed-in", "/vizaz/system/security/currentAuthorization",
                                  "/vizaz/security/rest/auth/logout"});
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /brenvold/sso/signed-in",
                                            "GET /vizaz/system/security/currentAuthorization",
                                            "POST /vizaz/security/rest/auth/logout"}));
}

TEST_F(ProgramTest, AFailedCommandIsShownAndFailsTheScriptRun) {
  EXPECT_EQ(run("tap Agree\ntap Nowhere\n"), 1);
  EXPECT_TRUE(printed(screenAfter("tap Nowhere"), "! nothing titled Nowhere")) << out.str();
  EXPECT_TRUE(log.requests({"/brenvold/sso/signed-in"}).empty());
}

}  // namespace
}  // namespace brenvold::testing
