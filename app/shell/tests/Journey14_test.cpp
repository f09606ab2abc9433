// SPDX-License-Identifier: Apache-2.0
// The store end to end for an employee on her tablet: search, categories, an app's detail with its
// screenshots, an install through device management and a public app requested.
#include <gtest/gtest.h>

#include "app/shell/tests/EmployeeJourneyFixture.h"

namespace brenvold::testing {
namespace {

const std::string kLibraryApp = "0e000000-0000-4000-8000-000000000003";
const std::string kLibrary12 = "0f000000-0000-4000-8000-000000000031";

class StoreJourneyTest : public EmployeeJourneyFixture {
 protected:
  demo::Json serverDeployments() {
    demo::Json out;
    server->inspect([&](demo::DemoData& data) { out = data["deployments"]; });
    return out;
  }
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
}

}  // namespace
}  // namespace brenvold::testing
