// SPDX-License-Identifier: Apache-2.0
// Device, push-device and file-share facades against the demo server.
#include <gtest/gtest.h>

#include "kit/core/Filters.h"
#include "kit/devices/AuthorizedDeviceApi.h"
#include "kit/devices/DeviceApi.h"
#include "kit/devices/PushDeviceApi.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using namespace brenvoldkit;

// Exercises device records, push devices and file shares, both as a logged-in user and with device
// key headers alone. Each test sets up a session first, then sends requests through success(),
// outcome() or call() and compares the answers with the fixture's shipped JSON. Device and
// file-share requests report errors that outcome() can put into text, while push-device requests
// give a null pointer when they fail. The last test adds server faults and checks that this
// difference still holds.
TEST_F(KitTour, DeviceRecordAppsPolicyRefreshAndActions) {
  ASSERT_EQ(login("emma.employee", "demo-emma-2024").status, 200);
  // The shipped entry wraps the record in a "device" object, so the id is found under
  // "/device/uuid" and the fields are read one level down.
  const Json& shipped = expected("devices", kEmployeeDevice, "/device/uuid")["device"];
  const auto device = success<Device>([](auto done) { DeviceApi::get(kEmployeeDevice, done); });
  EXPECT_EQ(device.uuid, kEmployeeDevice);
  EXPECT_EQ(device.name, shipped["name"].get<std::string>());
  EXPECT_EQ(device.platform, Platform::iOS);
  EXPECT_EQ(device.sharedDeviceStatus, Device::SharedDeviceStatus::notShared);
  EXPECT_EQ(device.installedApps.size(), shipped["installedApps"].size());
  EXPECT_EQ(device.managedApps.size(), shipped["managedApps"].size());

  // The separate app list request must agree with the same shipped array that the full device
  // record was checked against.
  const auto apps =
      success<std::vector<InstalledApp>>([](auto done) { DeviceApi::getInstalledApps(kEmployeeDevice, done); });
  ASSERT_EQ(apps.size(), shipped["installedApps"].size());
  EXPECT_EQ(apps[0].identifier, shipped["installedApps"][0]["identifier"].get<std::string>());

  DevicePolicyRefresh refresh;
  refresh.refreshType = DevicePolicyRefresh::refreshTypes::configurationsOnly;
  // This request takes the whole device fetched above, while the other device calls here take its
  // id.
  const auto refreshed =
      success<DevicePolicyRefresh>([&](auto done) { DeviceApi::refreshDevicePolicy(device, refresh, done); });
  EXPECT_EQ(refreshed.refreshType, DevicePolicyRefresh::refreshTypes::configurationsOnly);
  EXPECT_EQ(refreshed.success, true);

  Action action;
  action.type = Action::ActionType::refreshDeviceInfo;
  // The request sets just a type. The answer adds an id and the state pending, so success here
  // means that the action was accepted, not that the device carried it out.
  const auto sent = success<Action>([&](auto done) { DeviceApi::postDeviceAction(kEmployeeDevice, action, done); });
  EXPECT_TRUE(sent.uuid);
  EXPECT_EQ(sent.type, Action::ActionType::refreshDeviceInfo);
  EXPECT_EQ(sent.state, Action::State::pending);

  // An id the server does not know ends as noResultReceived, the same text that the refused key in
  // the next test produces.
  EXPECT_EQ(outcome<Device>([](auto done) { DeviceApi::get("no-such-device", done); }),
            "deserializationError(noResultReceived)");
}

TEST_F(KitTour, DeviceKeyHeadersAuthoriseWithoutLogin) {
  // No login happens in this test; the device id and its key, sent as headers, stand in for the
  // user session.
  platform::HTTPHeaderFields headers;
  headers.setValue(kEmployeeDevice, "Brenvold-Device-Uuid");
  headers.setValue("demo-device-key-1", "Brenvold-Device-Key");
  useSession(headers);
  EXPECT_EQ(outcome<Device>([](auto done) { DeviceApi::get(kEmployeeDevice, done); }), "success");

  // The device id header stays as it was and just the key changes, so the refusal is due to the
  // key. The session has to be set again for the new headers to be used.
  headers.setValue("demo-device-key-2", "Brenvold-Device-Key");
  useSession(headers);
  EXPECT_EQ(outcome<Device>([](auto done) { DeviceApi::get(kEmployeeDevice, done); }),
            "deserializationError(noResultReceived)")
      << "401 with an error envelope";
}

TEST_F(KitTour, PushDeviceIsCreatedUpdatedAndRead) {
  loginAsTeacher();
  // No user is filled in here; the created record names the teacher, so the owner comes from the
  // session.
  PushDevice device;
  device.token = "0a1b2c";
  device.providerType = "APNS";
  device.model = "Tablet 10";
  device.badge = 1;
  auto created =
      call<std::shared_ptr<PushDevice>>([&](auto done) { PushDeviceApi::create(device, done); }).value_or(nullptr);
  ASSERT_NE(created, nullptr);
  // The later read dereferences this id, so the test stops if it is missing.
  ASSERT_TRUE(created->uuid);
  EXPECT_EQ(created->token, "0a1b2c");
  EXPECT_EQ(created->user, kTeacher);

  // The badge goes from 1 to 4 on the returned record, which already carries its id. Reading it
  // back afterwards shows that the new value was stored and not merely echoed by the update.
  created->badge = 4;
  auto updated =
      call<std::shared_ptr<PushDevice>>([&](auto done) { PushDeviceApi::update(*created, done); }).value_or(nullptr);
  ASSERT_NE(updated, nullptr);
  EXPECT_EQ(updated->badge, 4);
  auto read =
      call<std::shared_ptr<PushDevice>>([&](auto done) { PushDeviceApi::get(*created->uuid, done); }).value_or(nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->badge, 4);
  EXPECT_EQ(call<std::shared_ptr<PushDevice>>([](auto done) {
              PushDeviceApi::get("no-such-device", done);
            }).value_or(nullptr),
            nullptr);
}

TEST_F(KitTour, FileShareConfigurationsFollowTheFilter) {
  loginAsTeacher();
  const auto all = success<std::vector<BrenvoldFilesConfiguration>>(
      [](auto done) { AuthorizedDeviceApi::getBrenvoldFilesConfigurations(nullptr, done); });
  ASSERT_EQ(all.size(), data_["filesConfigurations"].size());
  // The filter takes its value as text, so the flag is matched with the string "true".
  const auto enabled = success<std::vector<BrenvoldFilesConfiguration>>([](auto done) {
    AuthorizedDeviceApi::getBrenvoldFilesConfigurations(Filters::whereField("enabled")->isEqual("true"), done);
  });
  ASSERT_EQ(enabled.size(), 1u);
  // The single enabled configuration is expected to be the first shipped one, with its shares in
  // order: WebDAV first, SMB second.
  const Json& shares = data_["filesConfigurations"][0]["shares"];
  ASSERT_EQ(enabled[0].shares.size(), shares.size());
  EXPECT_EQ(enabled[0].shares[0].protocol, ShareProtocol::webDAV);
  EXPECT_EQ(enabled[0].shares[1].protocol, ShareProtocol::smb);
  EXPECT_EQ(enabled[0].shares[1].managedPassword, shares[1]["managedPassword"].get<std::string>());
  EXPECT_TRUE(enabled[0].shares[0].useSingleSignOn);
}

TEST_F(KitTour, DeviceFacadesReachInjectedFaultsAsTheirFailures) {
  loginAsTeacher();
  // For a status fault the list outcome names the code, while the single-device outcome is
  // noResultReceived. The other two faults give the same text in both columns.
  const struct {
    const char* rule;
    const char* listOutcome;
    const char* itemOutcome;
  } cases[] = {
      {"status=503@", "deserializationError(status 503)", "deserializationError(noResultReceived)"},
      {"malformed@", "deserializationError(coding)", "deserializationError(coding)"},
      {"drop@", "connectionError(network)", "connectionError(network)"},
  };
  for (const auto& c : cases) {
    server_->clearFaults();
    // One rule covers the three path groups requested below. For the first row it reads
    // "status=503@/brenvold/api/v1/(devices|authorizedDevice|push)/.*".
    server_->addFault(*FaultRule::parse(std::string(c.rule) + "/brenvold/api/v1/(devices|authorizedDevice|push)/.*"));
    EXPECT_EQ(outcome<std::vector<BrenvoldFilesConfiguration>>(
                  [](auto done) { AuthorizedDeviceApi::getBrenvoldFilesConfigurations(nullptr, done); }),
              c.listOutcome);
    EXPECT_EQ(outcome<Device>([](auto done) { DeviceApi::get(kEmployeeDevice, done); }), c.itemOutcome) << c.rule;
    // Push-device requests carry no error text, so the same null pointer is expected for all three
    // faults.
    EXPECT_EQ(call<std::shared_ptr<PushDevice>>([](auto done) { PushDeviceApi::get("any", done); }).value_or(nullptr),
              nullptr)
        << c.rule;
  }
}

}  // namespace
}  // namespace demo::testing
