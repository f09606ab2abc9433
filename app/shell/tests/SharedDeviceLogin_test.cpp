// SPDX-License-Identifier: Apache-2.0
// Logins on a shared tablet: the password login names the organisation the tablet belongs to; a
// single sign-on makes the tablet its user's as a password login does.
#include <gtest/gtest.h>

#include "app/config/ManagedConfiguration.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

class SharedDeviceLoginTest : public EmployeeJourneyFixture {
 protected:
  void SetUp() override {
    EmployeeJourneyFixture::SetUp();
    using platform::PropertyList;
    platform::UserDefaults defaults(dataHome() / "defaults" / "standard.json");
    defaults.setObject(
        PropertyList(PropertyList::Dictionary{{"serverUrl", PropertyList(server->baseUrl())},
                                              {"deviceUuid", PropertyList("12000000-0000-4000-8000-000000000007")},
                                              {"devicePassword", PropertyList("demo-device-key-7")}}),
        ManagedConfiguration::kDefaultsKey);
    ASSERT_TRUE(defaults.synchronize());
  }

  demo::Json loginOrganizations() {
    demo::Json organizations;
    server->inspect([&](demo::DemoData& data) { organizations = data["loginOrganizations"]; });
    return organizations;
  }
};

TEST_F(SharedDeviceLoginTest, ThePasswordLoginCarriesTheOrganisationShownOnTheLoginScreen) {
  std::string uniqueName;
  server->inspect(
      [&](demo::DemoData& data) { uniqueName = data["organization"]["organization"].value("uniqueName", ""); });
  ASSERT_FALSE(uniqueName.empty());

  start(kTablet);
  ASSERT_EQ(send("tap Agree\nexpect Brenvold Shared Device\\nDemo School\n"
                 "type \"User name or e-mail\" sam.student\ntap Next\ntype Password demo-sam-2024\ntap Login\n"
                 "expect Label \"👤 Sam Student\"\n"),
            0)
      << out.str();
  EXPECT_EQ(loginOrganizations(), demo::Json::array({uniqueName}));

  // The next user, after the first logged out from the device, names it too.
  ASSERT_EQ(send("wait 10\nwait 10\ntap Logout from device\nexpect Brenvold Shared Device\\nDemo School\n"
                 "type \"User name or e-mail\" sofia.student\ntap Next\ntype Password demo-sofia-2024\ntap Login\n"
                 "expect Label \"👤 Sofia Student\"\n"),
            0)
      << out.str();
  EXPECT_EQ(loginOrganizations(), demo::Json::array({uniqueName, uniqueName}));
  quit();
}

// The open menu covers the screen beside it: of the two "Logout from device", only the menu's is
// listed and tapped.
TEST_F(SharedDeviceLoginTest, TheOpenMenuCoversTheScreenBesideIt) {
  start(kTablet);
  ASSERT_EQ(send("tap Agree\ntype \"User name or e-mail\" sam.student\ntap Next\ntype Password demo-sam-2024\n"
                 "tap Login\nexpect Label \"👤 Sam Student\"\nwait 10\nwait 10\n"
                 "expect Button \"Logout from device\"\nmenu\n"),
            0)
      << out.str();
  const std::string menu = screenAfter("menu");
  EXPECT_TRUE(printed(menu, "TableView #menu")) << menu;
  EXPECT_FALSE(printed(menu, "Label \"👤 Sam Student\"")) << menu;
  EXPECT_FALSE(printed(menu, "Button \"Logout from device\"")) << menu;
  ASSERT_EQ(send("tap Logout from device\nexpect placeholder=\"User name or e-mail\"\n"), 0) << out.str();
  quit();
}

class SharedDeviceSignOnTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    writeSharedTabletConfiguration(dataHome(), server->baseUrl());
  }
};

TEST_F(SharedDeviceSignOnTest, SignOnHoldsWhenTheProgramComesBackToTheForeground) {
  start(kTablet);
  ASSERT_EQ(send("tap Agree\ntype \"User name or e-mail\" sam.student\ntap Next\n"
                 "tap Login with School account\nexpect [Sign in as sam.student]\ntap Sign in as sam.student\n"
                 "expect Label \"👤 Sam Student\"\n"),
            0)
      << out.str();
  // The web sign-in carried no device headers; the session's own requests did, and the server took
  // the tablet to be Sam's: the shared-device check that runs on return finds him signed in on it.
  ASSERT_EQ(send("background\nforeground\nexpect Label \"👤 Sam Student\"\nexpect Button \"Logout from device\"\n"
                 "expect-not placeholder=\"User name or e-mail\"\n"),
            0)
      << out.str();
  demo::Json tablet;
  server->inspect(
      [&](demo::DemoData& data) { tablet = (*data.find("devices", kSharedTablet, "/device/uuid"))["device"]; });
  EXPECT_EQ(tablet["sharedDeviceStatus"], "SHARED_USER_LOGGED_IN");
  EXPECT_EQ(tablet["userName"], "sam.student");
  quit();
}

}  // namespace
}  // namespace brenvold::testing
