// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/olderclient/DefaultBrenvoldLoginHandler.h"
#include "app/olderclient/NullOlderClientSession.h"
#include "app/olderclient/URLConnection.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/testing/FakeHttpServer.h"

namespace brenvold::testing {

/// A session with settable answers; the response check can be handed to a function.
class FakeOlderClientSession : public NullOlderClientSession {
 public:
  // Handed out by `connectionTimeout()`. A test that waits for a timeout lowers it before it
  // starts a request.
  double timeout = 60.0;
  std::optional<std::string> server;
  std::optional<std::string> deviceKey;
  std::optional<std::string> deviceUuid;
  std::optional<std::string> pushToken;
  // While this is empty, `checkResponse` accepts any answer. The fixture's `SetUp` fills it, so
  // tests on the fixture get real verdicts.
  std::function<bool(const URLConnection&, bool)> check;
  bool enrolled = false;
  bool shared = false;
  bool needsSharedLogin = false;
  bool loggedInManaged = false;
  std::optional<std::string> userUuid;
  std::shared_ptr<ServerSettingsModel> settings;
  bool workflowActive = false;
  std::vector<CatalogueVersionFacts> listedVersions;
  // This and `resets` count calls instead of setting a flag, so a test can also tell one call from
  // two, or assert that there was none.
  int modernLogouts = 0;
  int resets = 0;
  std::vector<std::string> authorizations;

  double connectionTimeout() const override { return timeout; }
  std::optional<std::string> serverUrl() const override { return server; }
  // Reads the fields at the moment a request is prepared: a key or uuid set by a test counts from
  // the next request on.
  void prepareUrlRequest(platform::URLRequest& request) const override {
    URLRequestUserAgent::setDeviceHeaders(request, deviceKey, deviceUuid, server);
    URLRequestUserAgent::setDefaultUserAgent(request);
  }
  bool checkResponse(const URLConnection& connection, bool logout) override {
    return check ? check(connection, logout) : true;
  }
  std::optional<std::string> apnToken() const override { return pushToken; }
  std::shared_ptr<ServerSettingsModel> serverSettings() const override { return settings; }
  bool reviewWorkflowActive() const override { return workflowActive; }
  // Stops at the first version that passes; an empty list gives false.
  bool anyListedVersion(const std::function<bool(const CatalogueVersionFacts&)>& test) const override {
    for (const auto& version : listedVersions) {
      if (test(version)) return true;
    }
    return false;
  }
  void resetDeviceAndReturnToLogin() override { ++resets; }
  bool isLoggedInManaged() const override { return loggedInManaged; }
  bool isShared() const override { return shared; }
  bool needsSharedDeviceLogin() const override { return needsSharedLogin; }
  bool isEnrolled() const override { return enrolled; }
  void logoutModernSession() override { ++modernLogouts; }
  // Keeps the raw body as text, one entry per call, so tests can compare it with what the server
  // sent.
  void initCurrentAuthorizationLoadedWithData(const platform::Data& data) override {
    authorizations.push_back(platform::stringFromData(data));
  }
  std::optional<std::string> currentUserUuid() const override { return userUuid; }
};

/// Main loop on a manual clock, a loopback server, a fake session for the handlers (its response
/// check is the application login handler's), an empty cookie jar.
class OlderClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<platform::ManualClock>();
    platform::RunLoop::resetMainForTesting(clock);
    // The cookie jar is shared by the whole process. It is emptied here and again in `TearDown`,
    // so no cookie passes from one test to another.
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    session->server = server.baseUrl();
    // The lambda owns the judge, which therefore lives as long as `check`. The judge gets a null
    // session, so it holds no reference back to the session that owns it.
    session->check = [judge = std::make_shared<DefaultBrenvoldLoginHandler>(nullptr)](
                         const URLConnection& c, bool logout) { return judge->checkResponse(c, logout); };
  }
  void TearDown() override { platform::HTTPCookieStorage::shared().deleteAllCookies(); }

  /// Pumps the main loop until `done` holds (answers come from the server's threads).
  void pumpUntil(const std::function<bool()>& done) {
    // `ASSERT_TRUE` needs a void function and returns from this helper alone, not from the test
    // that called it.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(10)));
  }

  // Declared first, so it is destroyed after the session and after the members of derived
  // fixtures.
  platform::testing::FakeHttpServer server;
  std::shared_ptr<platform::ManualClock> clock;
  // Created with the fixture and not in `SetUp`, because derived fixtures pass it to their
  // handlers in member initializers.
  std::shared_ptr<FakeOlderClientSession> session = std::make_shared<FakeOlderClientSession>();
};

}  // namespace brenvold::testing
