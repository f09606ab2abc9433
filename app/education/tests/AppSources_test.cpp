// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EducationTestSupport.h"
#include "app/education/SystemAppsDataSource.h"
#include "app/education/VppAndNativeAppsDataSource.h"
#include "app/education/WeblinksDataSource.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/URLComponents.h"

namespace brenvold::educationtest {
namespace {

using platform::testing::FakeResponse;
using Json = nlohmann::json;
using UserFeature = brenvoldkit::UserInfoWrapper::ServerFeature;

/// A uuid list standing in for one list of a lesson's content.
struct Content {
  // The whole list lives here, and the functions from binding() read and replace it. Tests seed it
  // before a source is made and compare it after the commit.
  std::vector<std::string> uuids;
  int commits = 0;
  int rebuilds = 0;

  // The three functions capture `this`, so the Content must stay at its address and outlive every
  // source made from its binding. The first returns a copy of the list, so a source can change the
  // content only through the second.
  AppsDataSource::Data binding() {
    return AppsDataSource::Data([this] { return uuids; },
                                [this](std::vector<std::string> chosen) {
                                  // The chosen uuids replace the list as a whole and are not
                                  // merged into it, so a commit has to hand over the old entries
                                  // that stay as well as the new ones.
                                  uuids = std::move(chosen);
                                  ++commits;
                                },
                                [this] { ++rebuilds; });
  }
};

// Order and duplicates are kept, so comparing two results also compares the sorting of the rows.
std::vector<std::string> names(const std::vector<SelectableAppInfo>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(row.name);
  return out;
}

// The result points at an element of the source's rows and is no copy, so it is to be used only
// while the source lives and its rows stay as they are. The first match wins, and no match gives
// null.
const SelectableAppInfo* row(const AppsDataSource& source, const std::string& appUuid) {
  for (const auto& r : source.allApps()) {
    if (r.appUuid == appUuid) return &r;
  }
  return nullptr;
}

/// The licence count of a row, or -1 when the row is no licence.
std::int64_t licences(const SelectableAppInfo* r) {
  // A null row and a row of another kind both end at -1, which keeps them apart from a licence
  // with nothing left: in the demo data app 14 gives 0, app 16 gives -1.
  const auto* license = r ? std::get_if<SelectableAppInfo::License>(&r->content) : nullptr;
  return license ? license->info.availableCount() : -1;
}

// --- against the demo server -------------------------------------------------------------------

class AppSourcesDemoTest : public EducationDemoTest {
 protected:
  template <class Source>
  std::shared_ptr<Source> loaded(std::shared_ptr<Source> source) {
    // make() has already started the loading, so waiting for isLoading() to turn false is enough.
    // Pumping the loop is what lets the answers arrive.
    pumpUntil([&] { return !source->isLoading(); });
    return source;
  }
  void SetUp() override {
    EducationDemoTest::SetUp();
    console = TeacherConsole::make(port);
  }
  std::shared_ptr<TeacherConsole> console;
  Content content;
};

TEST_F(AppSourcesDemoTest, LicensedAndNativeAppsWithAndWithoutTheFeatureForSeveralTokens) {
  // The first source is loaded to its end before the feature is cleared, so each of the two
  // sources sees one feature set throughout.
  port->features = {UserFeature::multipleVppTokens};
  auto all = loaded(VppAndNativeAppsDataSource::make(content.binding(), console));
  port->features.clear();
  auto firstToken = loaded(VppAndNativeAppsDataSource::make(content.binding(), console));

  // The released iOS apps of types NATIVE and PUBLIC; Grade Book has no release.
  ASSERT_EQ(all->allApps().size(), 20u);
  // The feature changes only which licences are attached. Both sources list the same apps in the
  // same order.
  EXPECT_EQ(names(all->allApps()), names(firstToken->allApps()));
  EXPECT_EQ(row(*all, app("11")), nullptr);
  EXPECT_EQ(all->items().size(), 20u);
  // With the feature the licences of both tokens count, so app 15 has 12. Without it the second
  // token is left out: app 15 keeps its row but turns into a public app, hence the -1 here and the
  // PublicApp check below.
  const struct {
    const char* app;
    std::int64_t withFeature;
    std::int64_t firstTokenOnly;
  } cases[] = {
      {"12", 20, 20}, {"13", 5, 5},   {"14", 0, 0},  // the first token's licences
      {"15", 12, -1},                                // the second token's: only with the feature
      {"16", -1, -1}, {"01", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(licences(row(*all, app(c.app))), c.withFeature) << c.app;
    EXPECT_EQ(licences(row(*firstToken, app(c.app))), c.firstTokenOnly) << c.app;
  }
  EXPECT_TRUE(std::holds_alternative<SelectableAppInfo::NativeApp>(row(*all, app("01"))->content));
  EXPECT_TRUE(std::holds_alternative<SelectableAppInfo::PublicApp>(row(*firstToken, app("15"))->content));
  // The icon comes back as a full URL that begins with the server's base address.
  EXPECT_EQ(row(*all, app("01"))->iconUrl,
            demo->baseUrl() + "/brenvold/api/v1/resources/0d000000-0000-4000-8000-000000000001/content");
}

TEST_F(AppSourcesDemoTest, WebLinksAreSearchedSelectedAndCommittedOnce) {
  // A duplicate and an empty uuid are planted here so that the commit at the end can show what
  // becomes of them.
  content.uuids = {app("23"), app("23"), ""};
  auto links = loaded(WeblinksDataSource::make(content.binding(), console));
  auto observer = std::make_shared<RecordingObserver>();
  // The observer joins after the loading, so its record starts with the first search and holds no
  // loading events.
  links->observatory().addObserver(observer);
  EXPECT_EQ(names(links->allApps()),
            (std::vector<std::string>{"School Website", "Online Dictionary", "Encyclopedia", "Weather", "Bus Timetable",
                                      "Learning Platform", "News for Kids", "Maths Videos"}));
  EXPECT_EQ(links->allApps()[0].makeAppVersionModel()->linkUrl(), "https://demo-school.example/");

  // Serves as the expected result of the searches that must not filter. Filtering by "t" would
  // have dropped "Encyclopedia" and "News for Kids", so the one-character case does tell the
  // difference.
  const auto all = names(links->allApps());
  const struct {
    std::optional<std::string> text;
    std::vector<std::string> shown;
  } searches[] = {
      {"TI", {"Online Dictionary", "Bus Timetable"}},  // ignoring case, anywhere in the name
      {"t", all},                                      // one character: every row
      {std::nullopt, all},
      {"zz", {}},
  };
  for (const auto& s : searches) {
    links->setSearchText(s.text);
    links->applySearch();
    EXPECT_EQ(names(links->items()), s.shown) << s.text.value_or("<none>");
  }

  // From here the indexes count the shown rows, not all rows: 0 is Online Dictionary and 1 is Bus
  // Timetable. Once the search is cleared, Bus Timetable stands at 4.
  links->setSearchText("ti");
  links->applySearch();
  EXPECT_TRUE(links->isSelected(0));  // Online Dictionary, chosen in the content
  EXPECT_FALSE(links->isSelected(1));
  links->toggleSelection(1);  // Bus Timetable
  links->toggleSelection(0);
  links->toggleSelection(0);  // twice: as it was
  links->setSearchText(std::nullopt);
  links->applySearch();
  EXPECT_TRUE(links->isSelected(4));  // the selection stays across searches
  // An index behind the last row answers false instead of failing.
  EXPECT_FALSE(links->isSelected(99));
  EXPECT_EQ(content.commits, 0);  // nothing is written before the picker closes

  // The result keeps the uuid that was there before and puts the newly chosen one after it: 23, 23
  // and "" plus 26 become 23, 26. The content is written once and rebuilt once, however many rows
  // were toggled.
  links->commitSelection();
  EXPECT_EQ(content.commits, 1);
  EXPECT_EQ(content.rebuilds, 1);
  // The twice-listed uuid once, the empty one never.
  EXPECT_EQ(content.uuids, (std::vector<std::string>{app("23"), app("26")}));
  // Five "items" stand for the four searches of the table and the "ti" search. Then come one event
  // for row 1 and two for row 0, since each toggle is told even when the second undoes the first.
  // The last "items" is the cleared search; the commit adds no event.
  EXPECT_EQ(observer->events, (std::vector<std::string>{"items", "items", "items", "items", "items", "item 1", "item 0",
                                                        "item 0", "items"}));
}

TEST_F(AppSourcesDemoTest, SystemAppsAreNamedInTheDevicesLanguage) {
  for (const auto& [locale, calculator] : {std::pair{"de_DE", "Rechner"}, std::pair{"en_GB", "Calculator"}}) {
    // The current locale is shared by the whole process. It has to be set before the source loads,
    // and it is put back after the loop so that later tests don't inherit it.
    platform::Locale::setCurrentForTesting(platform::Locale(locale));
    auto apps = loaded(SystemAppsDataSource::make(content.binding(), console));
    // A system app's row carries its identifier in appUuid, so the lookup uses the same key in
    // both languages while the name changes.
    const auto* found = row(*apps, "CALCULATOR");
    ASSERT_NE(found, nullptr) << locale;
    EXPECT_EQ(found->name, calculator);
    EXPECT_TRUE(std::holds_alternative<SelectableAppInfo::SystemApp>(found->content));
    EXPECT_EQ(apps->allApps().size(), 5u);
  }
  platform::Locale::setCurrentForTesting(std::nullopt);
}

// --- against a fake server -----------------------------------------------------------------------

class AppSourcesTest : public EducationFakeServerTest {
 protected:
  // Calling it again replaces the answer for the same path, which the table of failures below
  // relies on. A failing status still carries the results in its body.
  void routeBaseInfos(const std::string& results, int status = 200) {
    server.route("GET", api("/apps/baseInfo"), FakeResponse::json(envelope(results), status));
  }
  template <class Source>
  std::shared_ptr<Source> loaded(std::shared_ptr<Source> source) {
    pumpUntil([&] { return !source->isLoading(); });
    return source;
  }
  /// The query items of the first request to `path`.
  std::map<std::string, std::string> query(const std::string& path) {
    std::map<std::string, std::string> items;
    const auto sent = received("GET", path);
    // Without a request the map stays empty, and the callers' at() then throws, which fails the
    // test.
    if (sent.empty()) return items;
    // Only the query part was recorded, so a dummy scheme and host are put before it to give the
    // parser a whole URL.
    const auto components = platform::URLComponents::fromString("http://x/?" + sent[0].query);
    for (const auto& item : components->queryItems().value_or(std::vector<platform::URLQueryItem>{})) {
      items[item.name] = item.value.value_or("");
    }
    return items;
  }

  void SetUp() override {
    EducationFakeServerTest::SetUp();
    console = TeacherConsole::make(port);
  }
  std::shared_ptr<TeacherConsole> console;
  Content content;
  // One complete entry, one without uuid, one with only a default name and one without type. Three
  // of them become rows.
  static constexpr const char* kBaseInfos = R"([{"uuid":"a-1","type":"NATIVE","name":"Atlas","icon":"/icons/1"},
    {"type":"PUBLIC","name":"No uuid"},{"uuid":"a-2","type":"WEBAPP","defaultName":"Web app"},
    {"uuid":"a-3","name":"Untyped"}])";
};

TEST_F(AppSourcesTest, BaseInfoRequestAndRowsWithoutATokenSendNoEmptyPathSegment) {
  platform::Locale::setCurrentForTesting(platform::Locale("de_DE"));
  routeBaseInfos(kBaseInfos);
  server.route("GET", api("/vpp/tokens"), FakeResponse::json(envelope("[]")));
  auto apps = loaded(VppAndNativeAppsDataSource::make(content.binding(), console));
  platform::Locale::setCurrentForTesting(std::nullopt);

  // "Web app" comes from defaultName, which stands in where an entry has no name.
  EXPECT_EQ(names(apps->allApps()), (std::vector<std::string>{"Atlas", "Web app", "Untyped"}));  // no uuid: no row
  EXPECT_EQ(apps->allApps()[0].iconUrl, server.url("/icons/1"));
  EXPECT_EQ(apps->allApps()[1].iconUrl, "");
  // Only the type NATIVE gives a native app here. Another type, and a missing one, both give a
  // public app.
  EXPECT_TRUE(std::holds_alternative<SelectableAppInfo::PublicApp>(apps->allApps()[1].content));
  EXPECT_TRUE(std::holds_alternative<SelectableAppInfo::PublicApp>(apps->allApps()[2].content));
  // The doubled slash is the path that an empty token uuid would produce.
  EXPECT_TRUE(received("GET", api("/vpp//licenses/baseInfo")).empty());

  const auto items = query(api("/apps/baseInfo"));
  EXPECT_EQ(items.at("locale"), "de_DE");
  // Both sides are parsed before comparing, so spacing and key order in the sent text don't
  // matter. The order of the filters in the array does.
  EXPECT_EQ(Json::parse(items.at("filter")), Json::parse(R"({"type":"logOp","operation":"AND","filters":[
      {"type":"stringEnum","fieldName":"type","values":["NATIVE","PUBLIC"]},
      {"type":"stringEnum","fieldName":"versions.platforms","values":["IOS"]},
      {"type":"stringEnum","fieldName":"versions.releaseStatus","values":["RELEASE"]}]})"));

  // The first token only, also when a later one would have a uuid; a first token without uuid is no token.
  server.clearRequests();
  server.route("GET", api("/vpp/tokens"), FakeResponse::json(envelope(R"([{},{"uuid":"tok-2"}])")));
  loaded(VppAndNativeAppsDataSource::make(content.binding(), console));
  EXPECT_TRUE(received("GET", api("/vpp/tok-2/licenses/baseInfo")).empty());
  EXPECT_TRUE(received("GET", api("/vpp//licenses/baseInfo")).empty());
}

TEST_F(AppSourcesTest, FailuresAreReportedBaseInfosFirstAndKeepTheRows) {
  server.route("GET", api("/vpp/tokens"), FakeResponse::json(envelope(R"([{"uuid":"tok"}])")));
  // Both requests failing is told once, not twice. A failed licence request alone is enough to
  // hold back the rows, even though the base infos arrived: no "items" is sent and the list stays
  // empty. "loaded" comes last in every case.
  const struct {
    int baseInfos;
    int licences;
    std::vector<std::string> events;
  } cases[] = {
      {200, 200, {"items", "loaded"}},
      {500, 500, {"failed deserializationError", "loaded"}},
      {200, 404, {"failed deserializationError", "loaded"}},
  };
  for (const auto& c : cases) {
    routeBaseInfos(kBaseInfos, c.baseInfos);
    // The app a-3 is listed twice, with 4 and then 7 available, and between them stands an entry
    // without an app uuid that belongs to no row.
    server.route("GET", api("/vpp/tok/licenses/baseInfo"),
                 FakeResponse::json(envelope(R"([{"appUuid":"a-3","licenseCountMap":{"AVAILABLE":4}},
                                                 {"licenseCountMap":{"AVAILABLE":9}},
                                                 {"appUuid":"a-3","licenseCountMap":{"AVAILABLE":7}}])"),
                                    c.licences));
    auto observer = std::make_shared<RecordingObserver>();
    auto source = VppAndNativeAppsDataSource::make(content.binding(), console);
    source->observatory().addObserver(observer);  // after the start: "loading" was told before
    loaded(source);
    EXPECT_EQ(observer->events, c.events) << c.baseInfos << "/" << c.licences;
    if (c.events.front() == "items") {
      EXPECT_EQ(licences(row(*source, "a-3")), 7);  // the later licence of an app counts
    } else {
      EXPECT_TRUE(source->allApps().empty());
    }
  }
}

TEST_F(AppSourcesTest, WebLinksFailQuietlyAndSystemAppsComeFromTheConsole) {
  routeBaseInfos("{}", 500);
  auto links = loaded(WeblinksDataSource::make(content.binding(), console));
  EXPECT_TRUE(links->allApps().empty());
  // A single condition is sent bare, without the "logOp" wrapper that the licensed and native apps
  // use for their three.
  EXPECT_EQ(Json::parse(query(api("/apps/baseInfo")).at("filter")),
            Json::parse(R"({"type":"string","fieldName":"type","value":"WEBCLIP"})"));

  // The console has no system apps yet: the source asks through it.
  server.route(
      "GET", api("/apps/ios/systemApps"),
      FakeResponse::json(envelope(R"([{"identifier":"NOTES","bundleId":"b.notes","localizedNames":{"en_US":"Notes"}},
                                              {"bundleId":"b.none","localizedNames":{"en_US":"No identifier"}}])")));
  // Guards the premise: with a filled cache the source would send no request and the route above
  // would go untested.
  ASSERT_FALSE(console->iosSystemAppCache());
  auto apps = loaded(SystemAppsDataSource::make(content.binding(), console));
  EXPECT_EQ(names(apps->allApps()), (std::vector<std::string>{"Notes"}));  // no identifier: no row
  EXPECT_TRUE(console->iosSystemAppCache());
  // Once cached, a new source asks nobody.
  const auto asked = received("GET", api("/apps/ios/systemApps")).size();
  auto again = loaded(SystemAppsDataSource::make(content.binding(), console));
  EXPECT_EQ(names(again->allApps()), (std::vector<std::string>{"Notes"}));
  EXPECT_EQ(received("GET", api("/apps/ios/systemApps")).size(), asked);
}

}  // namespace
}  // namespace brenvold::educationtest
