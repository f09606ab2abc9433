// SPDX-License-Identifier: Apache-2.0
// The store end to end for an employee on her tablet: search, categories, an app's detail with its
// screenshots, an install through device management shown for a minute at most, a public app
// requested, and the updates list once the server released a new version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

const std::string kLibraryApp = "0e000000-0000-4000-8000-000000000003";
const std::string kLibrary12 = "0f000000-0000-4000-8000-000000000031";
const std::string kLibrary13 = "0f000000-0000-4000-8000-000000000032";

/// The lines of Library's tile on a screen of the store (empty when it shows none).
std::string libraryTile(const std::string& screen) {
  const auto name = screen.find("Label #appName \"Library\"");
  if (name == std::string::npos) return {};
  const auto start = screen.rfind("Cell ", name);
  const auto end = screen.find("Cell ", name);
  return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

/// The lines of every tile of the app `name` on a screen of the store, one text per tile.
std::vector<std::string> tilesOf(const std::string& screen, const std::string& name) {
  std::vector<std::string> tiles;
  for (auto at = screen.find("Label #appName \"" + name + "\""); at != std::string::npos;
       at = screen.find("Label #appName \"" + name + "\"", at + 1)) {
    const auto start = screen.rfind("Cell ", at);
    const auto end = screen.find("Cell ", at);
    tiles.push_back(screen.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return tiles;
}

class StoreJourneyTest : public EmployeeJourneyFixture {
 protected:
  demo::Json serverDeployments() {
    demo::Json out;
    server->inspect([&](demo::DemoData& data) { out = data["deployments"]; });
    return out;
  }
  demo::Json tabletApps() { return deviceRecord(kUnboundTablet).value("installedApps", demo::Json::array()); }
  demo::Json storeRequests() {
    demo::Json out;
    server->inspect([&](demo::DemoData& data) { out = data["legacyCatalog"]["storeRequestBodies"]; });
    return out;
  }
};

TEST_F(StoreJourneyTest, SearchesNarrowsInstallsAndRequestsAPublicApp) {
  start(kTablet);
  ASSERT_EQ(sendJourney("14-store.txt"), 0) << out.str();

  // The screens: the categories narrowed the rows, the search found one app, its detail shows
  // both screenshots.
  const std::string detail = screenAfter("tap Library");
  for (const char* shot : {"/resources/0d000000-0000-4000-8000-000000000001/content",
                           "/resources/0d000000-0000-4000-8000-000000000002/content"}) {
    EXPECT_TRUE(printed(detail, std::string("Cell Screenshot ") + server->baseUrl() + "/brenvold/api/v1" + shot))
        << detail;
  }
  const std::string searched = screenAfter("type Search Lib");
  EXPECT_FALSE(printed(searched, "\"Timetable\"")) << searched;

  // The server: Library 1.2 deployed to the tablet through device management; one request of the
  // public app with Emma's reason.
  EXPECT_EQ(log.count("POST /brenvold/api/v1/apps/" + kLibraryApp + "/versions/" + kLibrary12 + "/deployments"), 1u);
  const demo::Json deployments = serverDeployments();
  ASSERT_EQ(deployments.size(), 1u) << deployments.dump();
  EXPECT_EQ(deployments[0].value("versionUuid", ""), kLibrary12);
  EXPECT_NE(deployments[0].dump().find(kUnboundTablet), std::string::npos) << deployments.dump();
  const demo::Json requests = storeRequests();
  ASSERT_EQ(requests.size(), 1u) << requests.dump();
  EXPECT_NE(requests[0].dump().find("7000001"), std::string::npos) << requests.dump();
  EXPECT_NE(requests[0].dump().find("Field trips to the lake"), std::string::npos) << requests.dump();
  EXPECT_EQ(log.count("POST /brenvold/api/v1/apps/requests"), 1u);

  // The install: the tile spun in place of its buttons for a minute, then offered its actions again
  // while the app was being installed; after the server's word it shows the app without an install.
  // The tablet's record holds Library 1.2.
  for (const char* installing : {"tap Install", "wait 60"}) {
    const std::string tile = libraryTile(screenAfter(installing));
    EXPECT_TRUE(printed(tile, "ActivityIndicator #installSpinner animating")) << installing << "\n" << tile;
    EXPECT_FALSE(printed(tile, "Button #action")) << installing << "\n" << tile;
  }
  const std::string minuteLater = libraryTile(screenAfter("wait 5"));
  EXPECT_FALSE(printed(minuteLater, "installSpinner")) << minuteLater;
  EXPECT_TRUE(printed(minuteLater, "Button #action \"Install\"")) << minuteLater;
  const std::string installed = libraryTile(screenAfter("push {\"aps\": {\"alert\": \"Library 1.2 is installed\"}}"));
  EXPECT_FALSE(printed(installed, "installSpinner")) << installed;
  EXPECT_TRUE(printed(installed, "Button #action")) << installed;
  EXPECT_FALSE(printed(installed, "\"Install\"")) << installed;
  const demo::Json apps = tabletApps();
  ASSERT_EQ(apps.size(), 1u) << apps.dump();
  EXPECT_EQ(apps[0].value("versionUuid", ""), kLibrary12);
  EXPECT_EQ(apps[0].value("version", ""), "1.2");
}

TEST_F(StoreJourneyTest, AReloadOfTheListStopsTheSpinnerOfAnInstallTheDeviceHasNotReported) {
  // The device's record cannot be read, so nothing reports the app installed; the tile spins on its
  // deadline until the list is reloaded.
  server->addFault(*demo::FaultRule::parse("status=500@GET /brenvold/api/v1/devices/.*/installedApps"));
  start(kTablet);
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nmenu\nselect 1.1\ntap Categories\n"
                 "tap Group apps by category\nback\ntype Search Lib\nexpect Label #appName \"Library\"\n"
                 "tap Install\nwait 3\n"),
            0)
      << out.str();
  const std::string installing = libraryTile(screenAfter("wait 3"));
  ASSERT_TRUE(printed(installing, "ActivityIndicator #installSpinner animating")) << installing;
  ASSERT_EQ(send("scroll up\nwait 3\n"), 0) << out.str();
  const std::string reloaded = libraryTile(out.str().substr(out.str().rfind("\n> ") + 1));
  EXPECT_FALSE(printed(reloaded, "installSpinner animating")) << reloaded;
  EXPECT_TRUE(printed(reloaded, "Button #action")) << reloaded;
  quit();
}

TEST_F(StoreJourneyTest, AnInstallFromACategoryRowSpinsEveryTileOfTheApp) {
  start(kTablet);
  ASSERT_EQ(send("tap Agree\ntap Next\ntype \"User name or e-mail\" emma.employee\\n\n"
                 "type Password demo-emma-2024\\n\nmenu\nselect 1.1\nexpect Label #categoryName \"School\"\n"),
            0)
      << out.str();
  // Timetable sits in two category rows.
  for (const std::string app : {"Library", "Timetable"}) {
    SCOPED_TRACE(app);
    // Untold which, `tap Install` lists each tile's button: the app's own is picked from the list.
    const auto listed = out.str().size();
    EXPECT_EQ(send("tap Install\n"), 1);
    const std::string choices = out.str().substr(listed);
    const auto line = choices.find("\"" + app + "\"");
    ASSERT_NE(line, std::string::npos) << choices;
    const auto pick = choices.rfind("tap Install #", line);
    ASSERT_NE(pick, std::string::npos) << choices;
    const std::string tap = choices.substr(pick, choices.find(' ', pick + 13) - pick);
    ASSERT_EQ(send(tap + "\nexpect Deployed " + app + "\n"), 0) << out.str();
    // Every tile of the app spins right after the tap, half a minute later, and where the store is
    // drawn anew; once the minute is over without the device's word (tested every 5 seconds), they offer
    // the install again.
    const struct {
      std::string steps;
      bool spins;
    } moments[] = {{"", true}, {"wait 30", true}, {"menu\nselect 1.2\nmenu\nselect 1.1", true}, {"wait 36", false}};
    for (const auto& [steps, spins] : moments) {
      SCOPED_TRACE(steps);
      if (!steps.empty()) {
        ASSERT_EQ(send(steps + "\n"), 0) << out.str();
      }
      // The screen after the last step.
      const std::string screen = steps.empty() ? screenAfter(tap) : out.str().substr(out.str().rfind("\n> ") + 1);
      const auto tiles = tilesOf(screen, app);
      ASSERT_FALSE(tiles.empty()) << screen;
      for (const auto& tile : tiles) {
        EXPECT_EQ(printed(tile, "ActivityIndicator #installSpinner animating"), spins) << tile;
        EXPECT_EQ(printed(tile, "Button #action \"Install\""), !spins) << tile;
      }
    }
    // The app's page says the install runs, not Installed beside Install.
    ASSERT_EQ(send("wait 4\ntap " + app +
                   " #1\nexpect Button #mainAction \"Install\"\n"
                   "expect Label #installed \"Installing...\"\nexpect-not Label #installed \"Installed\"\nback\n"),
              0)
        << out.str();
  }
}

TEST_F(StoreJourneyTest, TheUpdatesListOffersANewVersionTheServerReleased) {
  start(kTablet);
  ASSERT_EQ(sendJourney("14-store.txt"), 0) << out.str();
  // The server releases Library 1.3 in place of 1.2.
  server->inspect([](demo::DemoData& data) {
    for (auto& app : data["apps"]) {
      if (app.value("uuid", "") != kLibraryApp) continue;
      for (auto& version : app["versions"]) {
        const std::string uuid = version.value("uuid", "");
        if (uuid == kLibrary12) version["releaseStatus"] = "ARCHIVE";
        if (uuid == kLibrary13) version["releaseStatus"] = "RELEASE";
      }
    }
  });
  ASSERT_EQ(sendJourney("14-store-2.txt"), 0) << out.str();

  // Only Library waits for its update; the tablet still holds 1.2.
  const std::string updates = screenAfter("select 1.2");
  EXPECT_EQ(updates.find("Label #appName", updates.find("Label #appName") + 1), std::string::npos) << updates;
  const demo::Json apps = tabletApps();
  ASSERT_EQ(apps.size(), 1u) << apps.dump();
  EXPECT_EQ(apps[0].value("versionUuid", ""), kLibrary12);
}

}  // namespace
}  // namespace brenvold::testing
