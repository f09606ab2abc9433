// SPDX-License-Identifier: Apache-2.0
// Native installs through the install manifest, against the demo server.
#include "DataManagerFixture.h"

#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/ApplicationsModel.h"
#include "tools/demo-server/InstallRoutes.h"

namespace brenvold::testing {
namespace {

// Drives the manager's installer against the demo server and checks which versions count as
// installing, which manifest requests go out and which links are opened. The tests enrol and log
// in as managed before they pick versions from the catalogue, and pump until a condition holds,
// since requests finish only while pumping. An install ends here in one of three ways: the
// application becomes active, its manifest request fails, or the device's record reports it.
const std::string kManifest = "GET /brenvold/api/v1/apps/ios/manifest";

class NativeInstallerTest : public DataManagerTest {
 protected:
  NativeInstaller& installer() { return manager->installer(); }

  /// Versions of the catalogue this device can install now.
  NativeInstaller::Versions installable() {
    NativeInstaller::Versions out;
    for (const auto& version : manager->models().applicationList()->apps().allAppsSorted()) {
      if (version->canInstallNativeApp() && version->isDeviceSupportedByApp()) out.push_back(version);
    }
    return out;
  }
  std::vector<std::string> installedIdentifiers() {
    std::vector<std::string> out;
    // The identifiers are copied out inside the callback, so nothing refers to the server's data
    // once inspect returns. The dereferenced find relies on a record for kEnrolledDevice being
    // there; an app without an identifier gives an empty string.
    server->inspect([&](demo::DemoData& data) {
      for (const auto& app : (*data.find("devices", kEnrolledDevice, "/device/uuid"))["device"]["installedApps"]) {
        out.push_back(app.value("identifier", ""));
      }
    });
    return out;
  }
};

TEST_F(NativeInstallerTest, TheQueueSendsOneManifestRequestAtATimeAndOpensTheLinkWithoutFollowingIt) {
  enrol();
  loginManaged();
  const auto versions = installable();
  // A fatal check, because places 0 and 1 are read right after it.
  ASSERT_GE(versions.size(), 2u);
  const auto& first = versions[0];
  const auto& second = versions[1];
  std::vector<std::string> bundles;
  // One entry per install on the server, in order of arrival, so the list shows both the order of
  // the requests and the version each one named first.
  server->setInstallHook([&](demo::DemoData&, const std::string& device, const std::vector<std::string>& uuids) {
    bundles.push_back(device + ":" + uuids.front());
  });

  EXPECT_TRUE(installer().installApp(first));
  EXPECT_FALSE(installer().installApp(first)) << "a version already installing is not queued again";
  // With a list the call adds to the queue; without arguments it returns the versions still
  // waiting, which leaves out the one whose request is running.
  installer().installApplications({second});
  EXPECT_EQ(installer().installApplications(), NativeInstaller::Versions{second}) << "waits for the running request";
  // A version counts as installing from the moment it is queued, before its own request goes out.
  EXPECT_TRUE(installer().isInstallingApp(*second));

  // Bound by reference so that the condition below sees links added while pumping.
  const auto& opened = platform::ui::Application::shared().openedUrls();
  ASSERT_TRUE(pumpUntil([&] { return opened.size() == 2 && !installer().manifestConnection(); }));
  // Each link brought up the system's install prompt; with the application in front again (what the
  // application's delegate passes on) the versions are done.
  manager->applicationDidBecomeActive();
  EXPECT_TRUE(installer().installingApplications().empty());
  EXPECT_EQ(opened[0], "itms-services://?action=download-manifest&versions=" + *first->uuid());
  EXPECT_EQ(opened[1], "itms-services://?action=download-manifest&versions=" + *second->uuid());
  EXPECT_EQ(log.count(kManifest), 2u);
  EXPECT_EQ(bundles, (std::vector<std::string>{kEnrolledDevice + ":" + *first->uuid(),
                                               kEnrolledDevice + ":" + *second->uuid()}));
  const auto installed = installedIdentifiers();
  EXPECT_NE(std::find(installed.begin(), installed.end(), *first->bundleId()), installed.end());
  // The install link is the platform's: nothing but the two manifest requests went out for it.
  EXPECT_TRUE(installer().installApplications().empty());
  EXPECT_FALSE(installer().manifestConnection());

  auto webLink = std::make_shared<AppVersionModel>();
  webLink->setType("WEBCLIP");
  EXPECT_FALSE(installer().installApp(webLink));
}

TEST_F(NativeInstallerTest, VersionsStayInstallingUntilTheApplicationIsActiveAgain) {
  enrol();
  loginManaged();
  // With nothing installable, at() throws and the test fails here instead of reading past the end.
  const auto version = installable().at(0);
  auto& application = platform::ui::Application::shared();
  application.resignActive();  // the install prompt takes the focus
  ASSERT_TRUE(installer().installApp(version));
  ASSERT_TRUE(pumpUntil([&] { return application.openedUrls().size() == 1 && !installer().manifestConnection(); }));
  // A finished request and an opened link do not end the install; only the activation below does.
  EXPECT_TRUE(installer().isInstallingApp(*version));

  const std::string update = "PUT /brenvold/api/v1/devices/" + kEnrolledDevice;
  // Counted before the activation, since enrolling and logging in may have sent the same request:
  // from 1, the wait below is for 2.
  const auto updates = log.count(update);
  application.becomeActive();
  manager->applicationDidBecomeActive();
  EXPECT_FALSE(installer().isInstallingApp(*version));
  // Activation also updates the device: let that request end with the test.
  EXPECT_TRUE(pumpUntil([&] { return log.count(update) == updates + 1; }));
  pumpUntil([&] { return idle(); });
  EXPECT_TRUE(pumpUntil([&] { return platform::RunLoop::main().runUntilIdle() == 0 && idle(); }));
}

TEST_F(NativeInstallerTest, AFailedManifestRequestEndsTheInstallingList) {
  enrol();
  loginManaged();
  // Added after the login and before the install, and built from the same request text that the
  // log is counted by.
  server->addFault(*demo::FaultRule::parse("drop@" + kManifest));
  const auto version = installable().at(0);
  ASSERT_TRUE(installer().installApp(version));
  // A failed request opens no link, so the end of the connection is the only thing to wait for.
  ASSERT_TRUE(pumpUntil([&] { return !installer().manifestConnection(); }));
  EXPECT_FALSE(installer().isInstallingApp(*version));
  EXPECT_TRUE(platform::ui::Application::shared().openedUrls().empty());
}

TEST_F(NativeInstallerTest, TheDevicesRecordEndsTheInstallsItReports) {
  enrol();
  loginManaged();
  const auto versions = installable();
  ASSERT_GE(versions.size(), 2u);
  const auto& done = versions[0];
  const auto& running = versions[1];
  // Marked directly, without a request, so that only the refreshed record can end either install.
  installer().markInstallingApp(done, true);
  installer().markInstallingApp(running, true);
  int told = 0;
  auto token = done->addActionTypeChangedObserver([&](const auto&) { ++told; });

  // Device management put one of them on the device; the record, loaded again, reports it.
  server->inspect(
      [&](demo::DemoData& data) { demo::installOnDevice(data, kEnrolledDevice, {*done->uuid()}, nullptr); });
  manager->modern()->refreshInstalledApps();
  ASSERT_TRUE(pumpUntil([&] { return !installer().isInstallingApp(*done); }));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(installer().isInstallingApp(*running));
  // The observer writes to the local counter, so it has to go before the counter does.
  platform::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace brenvold::testing
