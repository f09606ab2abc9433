// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>

#include "app/catalog/ActionViewController.h"
#include "app/catalog/ApplicationActionHandler.h"
#include "app/catalog/RequestAppViewController.h"
#include "app/session/PublicAppModel.h"
#include "app/session/tests/FakeCatalogSession.h"
#include "app/session/tests/SessionFixture.h"
#include "kit/devices/PushDevice.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace brenvold::catalogtest {
namespace {

using platform::testing::FakeResponse;
using platform::ui::AlertController;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// Runs catalogue actions through the handler and watches what reaches the user, the fake session
// and the scripted server. A test sets rights, enrolment and server routes, calls act(), checks
// what has to hold at once, and then runs the main loop until the answer has been worked in. The
// answers use an envelope with a list of results, here with a single record. The fake session logs
// marks, installs and opened links in order, and these logs are shared by all steps of a test, so
// loops clear them between cases. A manual clock drives the main loop, which lets a test step
// through the time a notice stays on screen.
FakeResponse legacyAnswer(const std::string& record) {
  return FakeResponse::json(R"({"total":1,"status":"OK","message":"","results":[)" + record + "]}");
}

/// A version of a session's catalogue whose action block a test can switch on.
class BlockableVersion : public AppVersionModel {
 public:
  // The session is taken as a weak pointer, so a version does not keep it alive; the fixture holds
  // the owning one.
  explicit BlockableVersion(std::weak_ptr<CatalogSession> session) { setSession(std::move(session)); }
  // Sets the inherited flag directly. There is no way back, so a blocked version stays blocked for
  // its lifetime.
  void block() { blockAction_ = true; }
};

// The default ids "a" and "v" are the ones in deploymentsPath(), so a version made without
// arguments hits the route a test has set up. Passing nullopt gives a version that no request can
// address. Install is the one action offered.
std::shared_ptr<BlockableVersion> makeNativeVersion(std::weak_ptr<CatalogSession> session,
                                                    std::optional<std::string> appUuid = "a",
                                                    const std::optional<std::string>& uuid = "v") {
  auto version = std::make_shared<BlockableVersion>(std::move(session));
  version->setType("NATIVE");
  version->setName("Mail");
  version->setVersion("2.1");
  version->setAppUuid(std::move(appUuid));
  version->setUuid(uuid);
  ActionTypes actions;
  actions.add(ActionType::install);
  version->setActionTypes(actions);
  return version;
}

/// A screen that shows forms inside itself and tracks the request form's sending state.
class EmbeddingScreen : public ViewController,
                        public ApplicationActionEmbeddingView,
                        public RequestAppViewControllerEmbeddingView {
 public:
  std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>();
  bool sending = false;
  // The base call comes first, because it makes the view that the container is added to.
  void loadView() override {
    ViewController::loadView();
    view()->addSubview(container);
  }
  std::shared_ptr<platform::ui::View> containerView() const override { return container; }
  bool isSending() const override { return sending; }
  void setIsSending(bool value) override { sending = value; }
};

class ActionHandlerTest : public brenvold::testing::SessionFixture {
 protected:
  // The main loop gets the manual clock before the fixture, the handler or the window can queue
  // anything on it.
  void SetUp() override {
    platform::RunLoop::resetMainForTesting(clock);
    platform::ui::Application::resetForTesting();
    platform::ui::Storyboard::resetForTesting();
    SessionFixture::SetUp();
    catalog = makeFakeSession();
    catalog->newer = manager;
    // With this right an install first asks the server to deploy the version. Tests that switch it
    // off get the direct install or the store page without a request.
    catalog->rights->appDeploying = true;
    // The handler is an optional because it needs the catalogue, which does not exist before this
    // point.
    handler.emplace(catalog, settings);
    nav = std::make_shared<NavigationController>(presenter);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }

  // Null both when nothing is presented and when the presented screen is not an alert, so a check
  // for an alert covers both.
  std::shared_ptr<AlertController> shownAlert() {
    return std::dynamic_pointer_cast<AlertController>(presenter->presentedViewController());
  }
  // Runs one action from the presenter unless another screen is given. Completions add up over the
  // whole test and are not reset between calls.
  void act(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version,
           const std::shared_ptr<ViewController>& from = nullptr) {
    handler->handleAction(code, version, from ? from : presenter, true, [this] { ++completions; });
  }
  std::string deploymentsPath() const { return std::string(kApi) + "/apps/a/versions/v/deployments"; }
  /// A native version of the session's catalogue.
  std::shared_ptr<BlockableVersion> nativeVersion(std::optional<std::string> appUuid = "a",
                                                  const std::optional<std::string>& uuid = "v") {
    return makeNativeVersion(catalog, std::move(appUuid), uuid);
  }
  /// Runs the main loop until `done` holds (answers come from the server's threads), then
  /// until the work queued after it ran.
  void settle(const std::function<bool()>& done) {
    ASSERT_TRUE(pumpUntil(done));
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<FakeCatalogSession> catalog;
  std::optional<ApplicationActionHandler> handler;
  std::shared_ptr<ViewController> presenter = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
  int completions = 0;
};

// The texts are plain pointers, so the strings that the test assembles have to outlive the table.
struct DeploymentCase {
  const char* name;
  const char* answer;  // deployment record, or nullptr for a failed request
  bool enrolled;
  const char* title;    // the alert's title; "" for a notice without title
  const char* message;  // the alert's or notice's text
  bool directInstall;
  bool installingListed;  // in the managed device's list of apps being installed
};

// The outcome follows from the answer and the enrolment. Success gives a notice. Without success,
// a forbidden direct download gives an alert; if it is allowed, not mentioned, or the request
// failed, an unenrolled device installs directly and an enrolled one gets the alert. The provider
// is named when the answer lists one: "Deployed Mail 2.1 via MDM" against "Deployed Mail 2.1".
TEST_F(ActionHandlerTest, DeploymentAnswersDecideNoticeAlertOrDirectInstall) {
  const char* mdm = R"("deploymentProviders":[{"type":"MDM"}])";
  const std::string ok = std::string(R"({"successful":true,)") + mdm + "}";
  const std::string refused = std::string(R"({"successful":false,"allowDirectDownload":false,)") + mdm + "}";
  const std::string refusedDirect = std::string(R"({"successful":false,"allowDirectDownload":true,)") + mdm + "}";
  // Leaves out "successful" altogether: a missing value counts as no success.
  const std::string silentRefusal = std::string(R"({"allowDirectDownload":false,)") + mdm + "}";
  const std::string silent = std::string("{") + mdm + "}";
  const DeploymentCase cases[] = {
      {"deployed", ok.c_str(), false, "", "Deployed Mail 2.1 via MDM", false, false},
      {"deployed, enrolled", ok.c_str(), true, "", "Deployed Mail 2.1 via MDM", false, true},
      {"refused", refused.c_str(), false, "App deployment failed", "Mail 2.1 could not be deployed via MDM.", false,
       false},
      {"refused, success missing", silentRefusal.c_str(), true, "App deployment failed",
       "Mail 2.1 could not be deployed via MDM.", false, false},
      {"direct allowed", refusedDirect.c_str(), false, "", "Installing Mail 2.1...", true, false},
      {"direct allowed, enrolled", refusedDirect.c_str(), true, "App deployment failed",
       "Mail 2.1 could not be deployed via MDM.", false, false},
      {"nothing said", silent.c_str(), false, "", "Installing Mail 2.1...", true, false},
      {"request failed", nullptr, false, "", "Installing Mail 2.1...", true, false},
      {"request failed, enrolled", nullptr, true, "App deployment failed", "Mail 2.1 could not be deployed.", false,
       false},
      {"refused, no provider named", R"({"successful":false,"allowDirectDownload":false,"deploymentProviders":[]})",
       false, "App deployment failed", "Mail 2.1 could not be deployed.", false, false},
      {"deployed, no provider named", R"({"successful":true,"deploymentProviders":[]})", false, "", "Deployed Mail 2.1",
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    // A case without an answer gets status 500, which stands for the failed request.
    server.route("POST", deploymentsPath(),
                 c.answer ? legacyAnswer(c.answer) : FakeResponse::json(R"({"status":"ERROR"})", 500));
    // The device key is what makes the device count as enrolled.
    settings->setManagedDeviceKey(c.enrolled ? std::optional<std::string>("device-key") : std::nullopt);
    // A case that deploys leaves its version in the managed device's list, and the next case's
    // version may be allocated at the same address.
    catalog->marks.clear();
    catalog->installed.clear();
    manager->setInstallingApps({});
    auto version = nativeVersion();
    // Whether the version was running at each change its screens heard.
    std::vector<bool> changes;
    // The token is declared after the version and the list that the lambda refers to, so it is
    // destroyed before them.
    auto token =
        version->addActionTypeChangedObserver([&](const auto&) { changes.push_back(version->isActionRunning()); });

    act(ActionType::install, version);
    // Checked before the loop runs: the mark is set inside the call itself.
    EXPECT_EQ(catalog->marks, std::vector<std::string>{"mark"});
    EXPECT_TRUE(version->isActionRunning());
    // The screens hear of the mark at once, while the request runs.
    EXPECT_EQ(changes, std::vector<bool>{true});
    // The second change is the one that follows the answer, so waiting for it means the request is
    // over.
    settle([&] { return changes.size() > 1; });

    // Unmarked whatever the answer, also when device management installs it on this device.
    EXPECT_EQ(catalog->marks, (std::vector<std::string>{"mark", "unmark"}));
    EXPECT_FALSE(version->isActionRunning());
    const auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title().value_or(""), c.title);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(catalog->installed.size(), c.directInstall ? 1u : 0u);
    // The app is listed as being installed when the deployment succeeded and the device is
    // enrolled; an unenrolled device has nothing to expect from device management.
    EXPECT_EQ(manager->managedDevice().installingApps.size(), c.installingListed ? 1u : 0u);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Takes the alert away, so that the next case cannot mistake it for its own.
    presenter->dismiss(false);
    platform::RunLoop::main().runUntilIdle();
  }
  // Completion runs once per case, whether the deployment succeeded, was refused or failed.
  EXPECT_EQ(completions, static_cast<int>(std::size(cases)));
}

// Starts with another screen already presented, which the notice has to replace. Deployment is
// switched off, so the direct install and its notice come without a server answer.
TEST_F(ActionHandlerTest, NoticeReplacesWhatIsShownAndGoesAfterItsTime) {
  presenter->present(std::make_shared<ViewController>(), false);
  catalog->rights->appDeploying = false;
  act(ActionType::install, nativeVersion());
  EXPECT_EQ(catalog->installed.size(), 1u);  // the install is queued before the notice shows
  // Runs what is queued without moving the clock, so the notice's time has not begun to run out.
  platform::RunLoop::main().runUntilIdle();
  const auto notice = shownAlert();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->message(), "Installing Mail 2.1...");
  EXPECT_TRUE(notice->actions().empty());
  platform::RunLoop::main().advance(platform::Seconds(1.9));
  EXPECT_EQ(shownAlert(), notice);
  // The clock now stands at 2.1 seconds after 1.9, so the notice goes somewhere between the two.
  platform::RunLoop::main().advance(platform::Seconds(0.2));
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// Without an app id there is nothing to mark and no address to send to, yet the ending is that of
// a failed request: the unmark still comes, an unenrolled device installs directly and an enrolled
// one gets the alert.
TEST_F(ActionHandlerTest, AVersionWithoutUuidsIsNeverMarkedAndEndsAsAFailedRequest) {
  for (const bool enrolled : {false, true}) {
    SCOPED_TRACE(enrolled);
    settings->setManagedDeviceKey(enrolled ? std::optional<std::string>("device-key") : std::nullopt);
    catalog->marks.clear();
    catalog->installed.clear();
    auto version = nativeVersion(std::nullopt, "v");
    act(ActionType::install, version);
    // Running the queued work is enough here, since no answer from a server thread is awaited.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(catalog->marks, std::vector<std::string>{"unmark"});
    EXPECT_FALSE(version->isActionRunning());
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->title().value_or(""), enrolled ? "App deployment failed" : "");
    EXPECT_EQ(catalog->installed.size(), enrolled ? 0u : 1u);
    presenter->dismiss(false);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

// The failure can come back before the call that starts the deployment has returned. The mark
// therefore has to be set before that call; set afterwards, it would follow the unmark and the
// version would look busy for good.
TEST_F(ActionHandlerTest, AnAnswerBeforeTheRequestReturnsStillEndsUnmarked) {
  coordinator->url = std::nullopt;  // the deployment fails before anything is sent
  auto version = nativeVersion();
  act(ActionType::install, version);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(catalog->marks, (std::vector<std::string>{"mark", "unmark"}));
  EXPECT_FALSE(version->isActionRunning());
}

// Two reasons lead to the same hint: a type that cannot be installed this way, and a version that
// is already being installed. Neither is marked nor sent to the server.
TEST_F(ActionHandlerTest, InstallsThatCannotRunShowTheHint) {
  auto webclip = nativeVersion();
  webclip->setType("WEBCLIP");
  auto running = nativeVersion();
  // The fake session knows running versions by address, so the version has to stay alive while it
  // is listed; the local pointer sees to that.
  catalog->installing.insert(running.get());
  for (const auto& version : {std::shared_ptr<AppVersionModel>(webclip), std::shared_ptr<AppVersionModel>(running)}) {
    act(ActionType::install, version);
    const auto alert = shownAlert();
    ASSERT_TRUE(alert);  // presented at once
    EXPECT_EQ(alert->title(), "Hint");
    EXPECT_EQ(alert->message(), "This app cannot be installed on this device.");
    presenter->dismiss(false);
  }
  EXPECT_TRUE(catalog->marks.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

// A public version is not installed by the app itself: its link is opened instead, and the list of
// installs stays empty.
TEST_F(ActionHandlerTest, PublicVersionWithoutDeploymentsOpensItsStorePage) {
  catalog->rights->appDeploying = false;
  catalog->openable = {"https"};
  auto store = nativeVersion();
  store->setType("PUBLIC");
  store->setLinkUrl("https://store.example/app/1");
  act(ActionType::install, store);
  EXPECT_EQ(catalog->opened, std::vector<std::string>{"https://store.example/app/1"});
  EXPECT_TRUE(catalog->installed.empty());
}

// The two cases differ in the completion. A blocked version ends the call without one, while a
// code that the handler has no work for still completes, with nothing shown, pushed or marked.
TEST_F(ActionHandlerTest, BlockedVersionsAndOtherCodesDoNothing) {
  auto blocked = nativeVersion();
  blocked->block();
  act(ActionType::install, blocked);
  EXPECT_EQ(completions, 0);

  for (const ApplicationActionType code : {6, 7, 9, 10, 11, 15, 16, 0, 20, -1}) {
    act(code, nativeVersion());
  }
  platform::RunLoop::main().runUntilIdle();
  // Ten codes give ten completions, so the blocked call before them has added none.
  EXPECT_EQ(completions, 10);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(catalog->marks.empty());
}

// Starts from a push device that is subscribed to the apps a and b. The default version belongs to
// a, so b shows whether the rest of the subscriptions survives.
class UnsubscribeTest : public ActionHandlerTest {
 protected:
  void SetUp() override {
    ActionHandlerTest::SetUp();
    manager->setPushDeviceRecord(std::make_shared<brenvoldkit::PushDevice>());
    manager->pushDeviceRecord()->uuid = "p-1";
    manager->pushDeviceRecord()->setSubscribedApps({{"a", "v"}, {"b", "w"}});
  }
  std::string path() const { return std::string(kApi) + "/push/devices/p-1"; }
};

// The request carries the subscriptions that are to remain, not the one to remove: from a and b
// only b is sent. The local record follows when the server has confirmed it.
TEST_F(UnsubscribeTest, TheLocalDeviceChangesOnlyWithTheServersAnswer) {
  server.route("PUT", path(), legacyAnswer(R"({"uuid":"p-1","attributes":{"b":"w"}})"));
  auto version = nativeVersion();
  int changes = 0;
  auto token = version->addActionTypeChangedObserver([&](const auto&) { ++changes; });
  act(ActionType::unsubscribe, version);
  EXPECT_EQ(manager->pushDeviceRecord()->subscribedApps().count("a"), 1u);  // not before the answer
  // The version reports its change once the answer has been worked in, which makes the counter a
  // usable end of the wait.
  settle([&] { return changes > 0; });
  const auto sent = platform::parseJson(server.requests().at(0).body).value();
  EXPECT_EQ(sent["attributes"], (platform::Json{{"b", "w"}}));
  EXPECT_EQ(manager->pushDeviceRecord()->subscribedApps(), (brenvoldkit::PushDevice::Attributes{{"b", "w"}}));
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->message(), "Unsubscribing from updates of app Mail...");
}

// A refusal also reports a change, so the screens refresh, but the record keeps app a and the
// error takes the place of the notice.
TEST_F(UnsubscribeTest, ARefusedUnsubscribeKeepsTheSubscriptionAndSaysSo) {
  server.route("PUT", path(), FakeResponse::json(R"({"status":"ERROR"})", 500));
  auto version = nativeVersion();
  int changes = 0;
  auto token = version->addActionTypeChangedObserver([&](const auto&) { ++changes; });
  act(ActionType::unsubscribe, version);
  settle([&] { return changes > 0; });
  EXPECT_EQ(manager->pushDeviceRecord()->subscribedApps().count("a"), 1u);
  ASSERT_TRUE(shownAlert());
  EXPECT_EQ(shownAlert()->title(), "Error");
  EXPECT_EQ(shownAlert()->message(), "Unsubscribing from updates of Mail failed.");
}

// App c is not among the subscriptions, so there is nothing to remove: no request, no change
// reported.
TEST_F(UnsubscribeTest, AnAppWithoutSubscriptionSendsNothing) {
  auto version = nativeVersion("c");
  int changes = 0;
  auto token = version->addActionTypeChangedObserver([&](const auto&) { ++changes; });
  act(ActionType::unsubscribe, version);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(changes, 0);
  ASSERT_TRUE(shownAlert());  // the notice still shows
  // This notice is gone after 1.6 seconds, while the one for an install is still there after 1.9.
  platform::RunLoop::main().advance(platform::Seconds(1.6));
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// The screen an action starts from decides where its form goes. One that offers a container gets
// the form as a child inside it; for the plain presenter the form is pushed on the navigation
// stack.
TEST_F(ActionHandlerTest, FormsAreEmbeddedWhereTheScreenHasRoomElsePushed) {
  auto app = PublicAppModel::initWithJson({{"id", "42"}, {"name", "Maps"}});
  auto review = nativeVersion();
  // The handler opens the review form although the version has no list of actions.
  review->setActionTypes(std::nullopt);

  auto embedding = std::make_shared<EmbeddingScreen>();
  nav->pushViewController(embedding, false);
  act(ActionType::request, app, embedding);
  act(ActionType::approve, review, embedding);
  // The children stand in the order of the two calls, the request form first and the review form
  // second.
  ASSERT_EQ(embedding->childViewControllers().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<RequestAppViewController>(embedding->childViewControllers()[0]));
  const auto form = std::dynamic_pointer_cast<ActionViewController>(embedding->childViewControllers()[1]);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isEmbeddedAsChildView());
  EXPECT_EQ(embedding->container->subviews().size(), 2u);
  // An embedded form is laid out by constraints; with the translation left on, constraints made
  // from its frame would compete with them.
  EXPECT_FALSE(form->view()->translatesAutoresizingMaskIntoConstraints());

  act(ActionType::request, app);
  EXPECT_TRUE(std::dynamic_pointer_cast<RequestAppViewController>(nav->topViewController()));
  act(ActionType::reject, review);
  const auto pushed = std::dynamic_pointer_cast<ActionViewController>(nav->topViewController());
  ASSERT_TRUE(pushed);
  EXPECT_FALSE(pushed->approve());
  EXPECT_FALSE(pushed->isEmbeddedAsChildView());

  act(ActionType::request, review);  // not a store app
  // The last call pushes nothing, so the form from the rejection is still on top.
  EXPECT_EQ(nav->topViewController(), pushed);
}

}  // namespace
}  // namespace brenvold::catalogtest
