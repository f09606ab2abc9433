// SPDX-License-Identifier: Apache-2.0
#pragma once

// The detail screen in a navigation stack above a stand-in store, against the demo server on
// loopback with the session coordinator logged in.

#include <memory>
#include <string>
#include <utility>

#include "app/catalog/ApplicationActionHandler.h"
#include "app/olderclient/ImageLoader.h"
#include "app/session/AppSettings.h"
#include "app/session/CatalogSession.h"
#include "app/session/tests/DataManagerFixture.h"
#include "app/store/AppInventoryDetailViewController.h"
#include "app/store/DetailScenes.h"
#include "app/store/SheetScenes.h"
#include "app/store/tests/StoreTestSupport.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold::storetest {

// Builds what a test of the detail screen needs: hand-made catalogue versions, a store double that
// accepts the unwind, and a fixture that owns the window. SetUp installs the action handler
// factory, runs the base fixture's setup and then registers the scenes. A test may then swap the
// server's data, signs in, and calls show(). The session is reached through the manager's current
// user each time it is needed, so show() and detailVersion() need a user who is signed in.
inline const std::string kTimetableApp = "0e000000-0000-4000-8000-000000000001";
inline const std::string kTimetableRelease = "0f000000-0000-4000-8000-000000000011";
inline const std::string kTimetableReview = "0f000000-0000-4000-8000-000000000012";

/// A catalogue version with the detail screen's fields open to the test.
class DetailVersion : public TestVersion {
 public:
  // A temporary from TestVersion::make turns the arguments into a release status, type, uuid and
  // action types, which are then copied over one by one. Anything else that make sets stays behind
  // in the temporary, so a further field has to be copied here as well. App uuid, name and version
  // number are the same for each version made.
  static std::shared_ptr<DetailVersion> make(std::optional<std::string> status,
                                             std::initializer_list<ApplicationActionType> codes,
                                             std::optional<std::string> type = "NATIVE",
                                             std::weak_ptr<CatalogSession> session = {}) {
    auto version = std::make_shared<DetailVersion>();
    // With the default argument this is an empty weak_ptr, whose lock() gives null. Tests that
    // need a live session go through DetailFixture::detailVersion, which passes the signed-in
    // user's.
    version->setSession(std::move(session));
    auto base = TestVersion::make(std::move(status), codes, std::move(type));
    version->setReleaseStatus(base->releaseStatus());
    version->setType(base->type());
    version->uuid_ = base->uuid();
    version->setAppUuid("app-1");
    version->name_ = "Mail";
    version->version_ = "2.1";
    version->setActionTypes(base->actionTypes());
    return version;
  }
};

/// The store grid as the detail screen leaves it: it answers the unwind action.
class StoreStandIn : public platform::ui::ViewController {
 public:
  // Goes up once for each unwind that arrives here, so a test can tell an unwind from a detail
  // screen that was merely popped.
  int unwinds = 0;
  // Only the action name counts; the source controller and the sender are ignored.
  bool canPerformUnwindSegueAction(const std::string& action, platform::ui::ViewController&, const std::any&) override {
    return action == AppInventoryDetailViewController::kUnwindAction;
  }
  void unwind(const std::string&, platform::ui::StoryboardSegue&) override { ++unwinds; }
};

class DetailFixture : public brenvold::testing::DataManagerTest {
 protected:
  void SetUp() override {
    // Assigned before the base SetUp runs, so that the factory is already in place for whatever
    // the base creates. The handler takes the session and settings of the user it is given, not
    // those of a fixed one.
    makeActionHandler = [](UserSession& user) {
      return std::make_shared<ApplicationActionHandler>(user.catalogSession(), user.settings());
    };
    DataManagerTest::SetUp();
    // Clears scenes left by earlier tests, so it has to come before the two registrations below.
    platform::ui::Storyboard::resetForTesting();
    // The lambda looks the session up when it is called, not at registration, which lets the
    // scenes be registered before a test signs in.
    registerDetailScenes([this] { return catalog(); });
    registerSheetScenes([this] { return catalog(); });
    ImageLoader::resetForTesting();
  }

  void TearDown() override {
    // Drops the fixture's reference to the window before the image loader and the base are torn
    // down. The members nav, detail and store hold on to their controllers until the fixture
    // itself is destroyed.
    window.reset();
    ImageLoader::resetForTesting();
    // The device override is shared by the whole process, so one set by a test would otherwise
    // carry over into the next.
    platform::DeviceInfo::setCurrentForTesting(std::nullopt);
    DataManagerTest::TearDown();
  }

  /// Gives rick.reviewer's catalogue the review and development versions of the timetable app,
  /// with three screenshots on its release version. Call before logging in.
  void openTimetableForReview() {
    // The running server is stopped and later replaced by one with edited data. A failed ASSERT in
    // here returns from this helper only, not from the calling test.
    server->stop();
    std::string error;
    auto data = demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error);
    ASSERT_EQ(error, "");
    // Points into `data`, so the edits below change it in place. The pointer must not be used once
    // `data` has been moved into the new server.
    auto* app = data.find("apps", kTimetableApp);
    ASSERT_NE(app, nullptr);
    (*app)["allowedAppOperations"] = {
        "READ_APP",        "READ_VERSION_RELEASE", "READ_VERSION_REVIEW", "READ_VERSION_DEVELOPMENT",
        "INSTALL_VERSION", "APPROVE_VERSION",      "REJECT_VERSION"};
    for (auto& version : (*app)["versions"]) {
      if (version.value("uuid", "") != kTimetableRelease) continue;
      // Starts from an empty array, so the version ends up with exactly three links,
      // /demo/screenshots/a.png to c.png, whatever it listed before.
      version["screenshots"] = nlohmann::json::array();
      for (const char* shot : {"a", "b", "c"}) {
        version["screenshots"].push_back({{"link", std::string("/demo/screenshots/") + shot + ".png"}});
      }
    }
    demo::DemoServerOptions options;
    // The new server has options of its own, so the observer is given again to have its requests
    // recorded in `log`. It captures the fixture, which must therefore outlive the server.
    options.requestObserver = [this](const std::string& request) { log.add(request); };
    server = std::make_unique<demo::DemoServer>(options, std::move(data));
    ASSERT_TRUE(server->start().has_value());
  }

  /// The session of the user signed in, as the catalogue asks it.
  std::shared_ptr<CatalogSession> catalog() const { return manager->user()->catalogSession(); }
  /// A version of that session's catalogue (see DetailVersion::make).
  std::shared_ptr<DetailVersion> detailVersion(std::optional<std::string> status,
                                               std::initializer_list<ApplicationActionType> codes,
                                               std::optional<std::string> type = "NATIVE") {
    return DetailVersion::make(std::move(status), codes, std::move(type), catalog());
  }

  void loginReviewer() {
    enrol();
    loginWithPassword("rick.reviewer", "demo-rick-2024");
  }

  // Gives nullopt both when no application list is there yet and when the list lacks the uuid. The
  // App returned is a copy, so later changes to the list do not show in it.
  std::optional<App> catalogueApp(const std::string& uuid) {
    const auto list = manager->models().applicationList();
    if (!list) return std::nullopt;
    const auto found = list->apps().apps().find(uuid);
    return found == list->apps().apps().end() ? std::nullopt : std::optional<App>(found->second);
  }

  /// Pushes the detail screen for `app` above the stand-in store and shows the window.
  std::shared_ptr<AppInventoryDetailViewController> show(std::optional<App> app,
                                                         ReleaseStatus status = ReleaseStatus::release) {
    // The app, back title and status are set before the push, so the screen has them by the time
    // it is shown.
    detail = std::make_shared<AppInventoryDetailViewController>(catalog());
    detail->setApp(std::move(app));
    detail->setBackButtonTitle("Apps");
    detail->setSelectedReleaseStatus(status);
    nav = std::make_shared<platform::ui::NavigationController>(store);
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Pushed without animation once the store is the visible root, which leaves the store beneath
    // it to answer the unwind.
    nav->pushViewController(detail, false);
    window->layoutIfNeeded();
    // Lets work already queued on the main loop finish, so that the caller sees the settled
    // screen.
    platform::RunLoop::main().runUntilIdle();
    return detail;
  }

  // Exists from the start of the test, so `unwinds` can be read at any point; the three members
  // below are null until show() runs.
  std::shared_ptr<StoreStandIn> store = std::make_shared<StoreStandIn>();
  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<AppInventoryDetailViewController> detail;
};

}  // namespace brenvold::storetest
