// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeCatalogSession.h"
#include "app/olderclient/OlderAnswerStatus.h"
#include "app/session/ApplicationDownloadHandler.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/testing/NetworkTestSupport.h"
#include "tools/demo-server/DemoServer.h"

namespace brenvold::catalogtest {

inline std::string versionUuid(const char* last3) { return std::string("0f000000-0000-4000-8000-000000000") + last3; }
inline std::string appUuid(const char* last2) { return std::string("0e000000-0000-4000-8000-0000000000") + last2; }
inline const std::string kDevice = "12000000-0000-4000-8000-000000000001";

/// Signs requests in as an enrolled device. The device headers travel as plain fields here: the
/// platform transport does not send origin-bound fields yet.
class DemoDeviceSession : public testing::FakeOlderClientSession {
 public:
  void prepareUrlRequest(platform::URLRequest& request) const override {
    FakeOlderClientSession::prepareUrlRequest(request);
    request.setValue(*deviceKey, "Brenvold-Device-Key");
    request.setValue(*deviceUuid, "Brenvold-Device-Uuid");
  }
};

/// The demo server with its shipped data on loopback, the main loop on a manual clock, and a fake
/// session signed in as the first enrolled device.
class CatalogLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<platform::ManualClock>();
    platform::RunLoop::resetMainForTesting(clock);
    platform::HTTPCookieStorage::shared().deleteAllCookies();
    startServer();
  }
  void TearDown() override {
    // A connection finishes after its version went idle (the answer's head is enough for that):
    // let it end before the next test replaces the main loop.
    platform::testing::finishActiveLoads();
    platform::RunLoop::main().runUntilIdle();
    platform::HTTPCookieStorage::shared().deleteAllCookies();
  }

  void startServer() {
    if (server) server->stop();
    std::string error;
    server = std::make_unique<demo::DemoServer>(demo::DemoServerOptions{},
                                                demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error));
    ASSERT_EQ(error, "");
    ASSERT_TRUE(server->start().has_value());
    session = makeFakeSession();
    session->older = std::make_shared<DemoDeviceSession>();
    session->older->server = server->baseUrl();
    session->older->deviceUuid = kDevice;
    session->older->deviceKey = "demo-device-key-1";
    session->deviceUuid = kDevice;
    session->older->check = [this](const URLConnection& c, bool logout) {
      checks.emplace_back(static_cast<int>(c.statusCode()), logout);
      return answerSucceeds(OlderAnswerKind::model, c.statusCode());
    };
  }

  /// Pumps the main loop until `done` holds (answers come from the server's threads); the limit
  /// only guards against a hang.
  void pumpUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil(done, platform::Seconds(60)));
  }

  /// Loads the catalogue with every state listed into the session, as the session holds it.
  void loadList() {
    struct Catcher : ApplicationDownloadDelegate {
      std::shared_ptr<ApplicationListModel> list;
      void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& l, const platform::ErrorPtr&) override {
        list = l;
      }
    };
    session->rights->developerOrReviewer = true;
    auto handler = std::make_shared<ApplicationDownloadHandler>(session->older, session);
    auto catcher = std::make_shared<Catcher>();
    ASSERT_TRUE(handler->loadApplicationList(catcher));
    pumpUntil([&] { return catcher->list != nullptr; });
    session->list = catcher->list;
  }
  /// The loaded version with the uuid ending in `last3`, or none.
  std::shared_ptr<AppVersionModel> version(const char* last3) {
    for (const auto& category : session->list->categories()) {
      for (const auto& v : category->applications()) {
        if (v->uuid() == versionUuid(last3)) return v;
      }
    }
    return nullptr;
  }

  demo::Json serverState(const char* key) {
    demo::Json out;
    server->inspect([&](demo::DemoData& data) { out = data["legacyCatalog"][key]; });
    return out;
  }

  std::shared_ptr<platform::ManualClock> clock;
  std::unique_ptr<demo::DemoServer> server;
  std::shared_ptr<FakeCatalogSession> session;
  /// Status and logout flag of every response check.
  std::vector<std::pair<int, bool>> checks;
};

}  // namespace brenvold::catalogtest
