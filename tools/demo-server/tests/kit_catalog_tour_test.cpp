// SPDX-License-Identifier: Apache-2.0
// App catalogue, deployment and licence facades against the demo server.
#include <gtest/gtest.h>

#include "kit/catalog/AppApi.h"
#include "kit/catalog/AppAutoDeploymentApi.h"
#include "kit/catalog/AppDeployApi.h"
#include "kit/catalog/VppApi.h"
#include "kit/core/Filters.h"
#include "tools/demo-server/tests/KitTourFixture.h"

namespace demo::testing {
namespace {

using namespace brenvoldkit;

// Exercises the app catalogue, app deployment and licence facades, from filtered lists through
// create, update and delete to injected faults. Results are compared with the fixture's shipped
// JSON, and some counts and positions are written out as numbers, so changing the shipped data can
// mean changing these tests. success() yields the value of a call that must work, while outcome()
// turns a result into text such as "connectionError(network)" for comparison. The deployment test
// also switches users midway, because the same report has a different effect depending on who
// sends it.
const std::string kTimetable = "0e000000-0000-4000-8000-000000000001";

// Carries just the two ids that AppDeployApi::create is given beside the report; bundle id and
// version text stay empty.
class CatalogueVersion final : public AppVersionModelProtocol {
 public:
  CatalogueVersion(std::string app, std::string version) : app_(std::move(app)), version_(std::move(version)) {}
  std::optional<std::string> appUuid() const override { return app_; }
  // This is the id of the version; the id of the app it belongs to comes from appUuid().
  std::optional<std::string> uuid() const override { return version_; }
  std::optional<std::string> bundleId() const override { return std::nullopt; }
  std::optional<std::string> version() const override { return std::nullopt; }

 private:
  std::string app_, version_;
};

// An app without a default name yields an empty string, so the result keeps the length and order
// of the input and can be compared element by element.
std::vector<std::string> defaultNames(const std::vector<BrenvoldApp>& apps) {
  std::vector<std::string> names;
  names.reserve(apps.size());
  for (const auto& app : apps) names.push_back(app.defaultName.value_or(""));
  return names;
}

TEST_F(KitTour, CatalogueListsFollowTheFilter) {
  loginAsTeacher();
  // A null filter asks for the whole catalogue.
  const auto all = success<std::vector<BrenvoldApp>>([](auto done) { AppApi::getApps(nullptr, done); });
  ASSERT_EQ(all.size(), data_["apps"].size());
  // The expected links are picked from the shipped data in their stored order, and the comparison
  // below covers that order as well as the names.
  std::vector<std::string> shippedLinks;
  for (const auto& app : data_["apps"]) {
    if (app["type"] == "WEBCLIP") shippedLinks.push_back(app["defaultName"]);
  }
  const auto links = success<std::vector<BrenvoldApp>>(
      [](auto done) { AppApi::getApps(Filters::whereField("type")->isEqual("WEBCLIP"), done); });
  EXPECT_EQ(defaultNames(links), shippedLinks);
  // Both conditions must hold: a release status of REVIEW, reached through the two-step path
  // versions then releaseStatus, and a type from the given list. The count of six is fixed here
  // and has to follow the shipped data.
  const auto inReview = success<std::vector<BrenvoldApp>>([](auto done) {
    AppApi::getApps(Filters::and_({Filters::whereFields({"versions", "releaseStatus"})->isEqual("REVIEW"),
                                   Filters::whereField("type")->isIn({"NATIVE"})}),
                    done);
  });
  EXPECT_EQ(inReview.size(), 6u);
  // An empty list of allowed values matches nothing, which differs from passing no filter at all.
  EXPECT_TRUE(success<std::vector<BrenvoldApp>>([](auto done) {
                AppApi::getApps(Filters::whereField("type")->isIn({}), done);
              }).empty());

  // The locale decides the language of the name: for "de_DE" the first entry is "Stundenplan".
  const auto base =
      success<std::vector<AppBaseInfo>>([](auto done) { AppApi::getAppsBaseInfo(nullptr, "de_DE", done); });
  ASSERT_EQ(base.size(), data_["apps"].size());
  EXPECT_EQ(base[0].name, "Stundenplan");
  EXPECT_EQ(base[0].type, AppType::native);
  EXPECT_EQ(base[0].icon, "/brenvold/api/v1/resources/0d000000-0000-4000-8000-000000000001/content");
  // Position 21 is expected to hold a web link. If the data had no links, entry 0 would be taken,
  // and since that one is a native app, the type check below would fail.
  const auto& link = base[shippedLinks.empty() ? 0 : 21];
  EXPECT_EQ(link.type, AppType::webclip);
  EXPECT_EQ(link.webClipUrl, data_["apps"][21]["versions"][0]["link"].get<std::string>());

  const auto systemApps = success<std::vector<IosSystemAppItem>>([](auto done) { AppApi::getIosSystemApps(done); });
  ASSERT_EQ(systemApps.size(), data_["systemApps"].size());
  EXPECT_EQ(systemApps[1].identifier, "CALCULATOR");
}

TEST_F(KitTour, AppIsReadCreatedUpdatedAndDeleted) {
  loginAsTeacher();
  const auto timetable = success<BrenvoldApp>([](auto done) { AppApi::get(kTimetable, done); });
  const Json& shipped = expected("apps", kTimetable);
  EXPECT_EQ(timetable.internalName, shipped["internalName"].get<std::string>());
  ASSERT_TRUE(timetable.versions);
  ASSERT_EQ(timetable.versions->size(), shipped["versions"].size());
  // Versions keep their shipped order: the released one comes first and the one still in review
  // second.
  EXPECT_EQ((*timetable.versions)[0].releaseStatus, BrenvoldReleaseStatus::release);
  EXPECT_EQ((*timetable.versions)[1].releaseStatus, BrenvoldReleaseStatus::review);
  EXPECT_EQ((*timetable.versions)[0].name->at("de_DE"), "Stundenplan");
  // rfind with position 0 tests for a prefix, so the icon link must begin with the server's base
  // URL. The base info list above gives its icon as a path without a host.
  EXPECT_EQ((*timetable.versions)[0].icon->link->rfind(server_->baseUrl(), 0), 0u);

  const auto created = success<BrenvoldApp>(
      [](auto done) { AppApi::create(BrenvoldApp::webLink("Museum", "https://museum.example.org/", true), done); });
  // The id is assigned during creation and dereferenced by the delete and the last read, so the
  // test cannot go on without it.
  ASSERT_TRUE(created.uuid);
  EXPECT_EQ(created.type, AppType::webclip);
  EXPECT_EQ(created.versions->at(0).link, "https://museum.example.org/");
  EXPECT_TRUE(created.versions->at(0).uuid);

  // Working on a copy leaves the created record unchanged while the renamed one carries the same
  // uuid into the update.
  BrenvoldApp renamed = created;
  renamed.defaultName = "Museum tour";
  EXPECT_EQ(success<BrenvoldApp>([&](auto done) { AppApi::update(renamed, done); }).defaultName, "Museum tour");
  // A delete answers with the id of what was removed; reading that id afterwards gives
  // noResultReceived.
  EXPECT_EQ(success<std::string>([&](auto done) { AppApi::delete_(*created.uuid, done); }), *created.uuid);
  EXPECT_EQ(outcome<BrenvoldApp>([&](auto done) { AppApi::get(*created.uuid, done); }),
            "deserializationError(noResultReceived)");
}

TEST_F(KitTour, DeploymentsAutomaticDeploymentsAndLicences) {
  loginAsTeacher();
  // The first shipped version of the timetable app is used for both reports below and for the
  // search in the device's app list.
  const std::string version = expected("apps", kTimetable)["versions"][0]["uuid"];
  AppDeployment report;
  report.versionUuid = version;
  report.deviceUuid = kEmployeeDevice;
  report.platform = "IOS";
  // The teacher's report about the employee's device is answered as successful, yet the device's
  // app list must not gain this version, as checked below.
  const auto deployment = success<AppDeployment>(
      [&](auto done) { AppDeployApi::create(report, CatalogueVersion(kTimetable, version), done); });
  EXPECT_EQ(deployment.successful, true);
  EXPECT_EQ(deployment.allowDirectDownload, true);
  EXPECT_EQ(deployment.deploymentProviderTypesString(), "MDM");
  // Device management installs only on the caller's own device: not on Emma's for the teacher.
  const auto installed = [this] {
    // The list is copied out of the server's data, so it stays usable after the callback returns
    // and does not change when a later deployment alters the device.
    Json apps;
    server_->inspect([&](DemoData& data) {
      apps = (*data.find("devices", kEmployeeDevice, "/device/uuid"))["device"]["installedApps"];
    });
    return apps;
  };
  // Taken after the teacher's report and before the employee's, this snapshot serves both as proof
  // that nothing was installed and as the baseline for the size check. Searching the dumped text
  // finds the version id in whatever field it might appear.
  const Json before = installed();
  EXPECT_EQ(before.dump().find(version), std::string::npos);
  ASSERT_EQ(login("emma.employee", "demo-emma-2024").status, 200);
  // The report and version are the same as in the teacher's call; just the session has changed, so
  // the different effect comes from who is logged in.
  const auto own = success<AppDeployment>(
      [&](auto done) { AppDeployApi::create(report, CatalogueVersion(kTimetable, version), done); });
  ASSERT_EQ(own.successful, true);
  // On hers it takes the place of the app's installed version.
  const Json after = installed();
  // An equal length shows that an entry was replaced and none was added.
  ASSERT_EQ(after.size(), before.size()) << after.dump();
  // A device lists an app under its internal name, so the entry is found by that and then checked
  // for the new version id.
  const auto timetable = std::find_if(after.begin(), after.end(), [&](const Json& app) {
    return app["identifier"] == expected("apps", kTimetable)["internalName"];
  });
  ASSERT_NE(timetable, after.end()) << after.dump();
  EXPECT_EQ((*timetable)["versionUuid"], version);
  // The remaining checks are made as the teacher again.
  loginAsTeacher();

  const auto automatic = call<std::vector<AppAutoDeployment>>(AppAutoDeploymentApi::getAppAutoDeployments);
  ASSERT_TRUE(automatic);
  ASSERT_EQ(automatic->size(), data_["autoDeployments"].size());
  EXPECT_EQ((*automatic)[0].appUuid, data_["autoDeployments"][0]["appUuid"].get<std::string>());

  const auto tokens = success<std::vector<VppToken>>([](auto done) { VppApi::getVppTokens(nullptr, done); });
  ASSERT_EQ(tokens.size(), 2u);
  // The uuid of the first token selects the licences in the request and also serves as the key
  // into the shipped data.
  const auto licences = success<std::vector<VppLicenseBaseInfo>>(
      [&](auto done) { VppApi::getVppLicenseBaseInfos(*tokens[0].uuid, nullptr, done); });
  const Json& shipped = data_["vpp"]["licenses"][*tokens[0].uuid];
  ASSERT_EQ(licences.size(), shipped.size());
  EXPECT_EQ(licences[0].availableCount(), shipped[0]["licenseCountMap"]["AVAILABLE"].get<std::int64_t>());
  EXPECT_EQ(licences[0].appDefaultName, shipped[0]["appDefaultName"].get<std::string>());
  // No token is named here, and the four expected entries are a fixed count, not one read from
  // data_.
  EXPECT_EQ(success<std::vector<VppLicenseBaseInfo>>([](auto done) { VppApi::getAllVppLicenseBaseInfos(done); }).size(),
            4u);
  // An unknown token keeps its HTTP status in the error text, whereas an unknown app id above is
  // reported as noResultReceived.
  EXPECT_EQ(outcome<std::vector<VppLicenseBaseInfo>>(
                [](auto done) { VppApi::getVppLicenseBaseInfos("no-such-token", nullptr, done); }),
            "deserializationError(status 404)");
}

TEST_F(KitTour, CatalogueFacadesReachInjectedFaultsAsTheirFailures) {
  loginAsTeacher();
  // Each row pairs a fault prefix with the expected text for a list request and for a single-item
  // request. Status faults differ between the two: the list keeps the code, while the item becomes
  // noResultReceived. Malformed and dropped answers read the same for both.
  const struct {
    const char* rule;
    const char* list;
    const char* item;
  } cases[] = {
      {"status=503@", "deserializationError(status 503)", "deserializationError(noResultReceived)"},
      {"status=401@", "deserializationError(status 401)", "deserializationError(noResultReceived)"},
      {"malformed@", "deserializationError(coding)", "deserializationError(coding)"},
      {"drop@", "connectionError(network)", "connectionError(network)"},
  };
  for (const auto& c : cases) {
    server_->clearFaults();
    // The prefix and path join into one rule, for example
    // "status=503@/+brenvold/api/v1/(apps|appAutoDeployments).*". The "/+" also matches a path
    // that starts with more than one slash.
    server_->addFault(*FaultRule::parse(std::string(c.rule) + "/+brenvold/api/v1/(apps|appAutoDeployments).*"));
    EXPECT_EQ(outcome<std::vector<BrenvoldApp>>([](auto done) { AppApi::getApps(nullptr, done); }), c.list) << c.rule;
    EXPECT_EQ(outcome<BrenvoldApp>([](auto done) { AppApi::get(kTimetable, done); }), c.item) << c.rule;
    // This facade passes no error on: an answer must arrive, and it must be an empty list.
    const auto automatic = call<std::vector<AppAutoDeployment>>(AppAutoDeploymentApi::getAppAutoDeployments);
    EXPECT_TRUE(automatic && automatic->empty()) << c.rule;
  }
}

}  // namespace
}  // namespace demo::testing
