// SPDX-License-Identifier: Apache-2.0
#include "app/session/AppVersionModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeCatalogSession.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/DeviceInfo.h"

namespace brenvold {
namespace {

using Json = nlohmann::json;
using catalogtest::FakeCatalogSession;
using ::testing::ElementsAre;

// Feeds JSON literals to AppVersionModel through a fake catalog session and checks the parsed
// fields, the derived texts and the offered actions. The model keeps consulting the session after
// parsing, so a test steers results by changing session_ before or after parse(). Offered actions
// are the exception to plain getters: they stay empty until validateActionType() or
// postActionTypeChanged() has run. Tables of rows share one session within a test, so their loops
// set again whatever the previous row changed.
class AppVersionModelTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so rights, clock and recorded calls
  // changed on the fake in one test don't reach the next.
  void SetUp() override { session_ = ::brenvold::catalogtest::makeFakeSession(); }
  // The device override is static state that outlives the fixture. Clearing it here works even
  // when a fatal assertion ended the test body early, so a later test won't run on a leftover
  // phone or tablet.
  void TearDown() override { platform::DeviceInfo::setCurrentForTesting(std::nullopt); }

  // Version and app are separate JSON objects because the model merges fields from both. The
  // defaults let a test name just the keys it is about; everything left out exercises the model's
  // handling of absent keys.
  std::shared_ptr<AppVersionModel> parse(const Json& version, const Json& app = Json::object(), std::int32_t rank = 0) {
    return AppVersionModel::initWithJson(version, app, rank, session_);
  }

  std::shared_ptr<FakeCatalogSession> session_;
};

TEST_F(AppVersionModelTest, ParsesVersionAndAppObjectsLeniently) {
  // The values mix well-formed entries with wrong types on purpose: a count given as text, a bare
  // string among category objects, a string where an ACL list belongs. Parsing has to skip or
  // convert these without dropping their valid neighbours.
  const Json app = {{"uuid", "app-1"},
                    {"type", "NATIVE"},
                    {"internalName", "com.example.one"},
                    {"rating", 3.74},
                    {"ratingCount", "12"},
                    {"categories", {{{"name", {{"en", "Tools"}}}}, {{"uuid", "cat-2"}}, {{"other", 1}}, "plain"}},
                    {"defaultName", "Default"},
                    {"acl", {{"RELEASE", {"g1:read", "g2"}}, {"REVIEW", "not-a-list"}}}};
  // Several keys compete here: the version has its own name although the app has a defaultName, an
  // empty versionName stands beside a versionCode, and osversion occurs twice among the
  // constraints.
  const Json version = {{"uuid", "v-1"},
                        {"name", {{"de", "Eins"}}},
                        {"releaseStatus", "RELEASE"},
                        {"developerName", "Dev &amp; Co"},
                        {"rating", 3.75},
                        {"versionName", ""},
                        {"versionCode", 17},
                        {"bundleInfo", {{"bundleVersion", 5}, {"bundleShortVersionString", "1.5"}}},
                        {"icon", {{"link", "/icons/1"}}},
                        {"screenshots", {{{"link", "/shots/1"}}, {{"nolink", true}}, "x"}},
                        {"constraints",
                         {{{"name", "osversion"}, {"value", "9.0"}},
                          {{"name", "osversion"}, {"value", "10.0"}},
                          {{"name", "tablet"}, {"value", "ignored"}},
                          {{"name", "bva"}, {"value", "a"}}}},
                        {"creationDate", 1999},
                        {"expirationDate", 1767225600000},
                        {"file", {{"size", 1536}, {"link", "/file"}}},
                        {"workflowStep", {{"uuid", "s1"}, {"name", "Check"}, {"type", "READY_TO_RELEASE"}}}};
  const auto v = parse(version, app, 7);
  EXPECT_EQ(v->appUuid(), "app-1");
  EXPECT_EQ(v->bundleId(), "com.example.one");
  // Ratings are rounded to the nearest half. 3.74 doubled is 7.48, rounds to 7 and gives 3.5,
  // while 3.75 doubled is 7.5, rounds to 8 and gives 4.0.
  EXPECT_EQ(v->appRating(), 3.5f);
  EXPECT_EQ(v->verRating(), 4.0f);
  // The count arrives as the text "12" and is still converted, unlike a file size given as text,
  // which the fallback table expects to be 0.
  EXPECT_EQ(v->appRatingCount(), 12);
  // A category object without a name contributes its uuid instead. The object with neither key and
  // the plain string add nothing, so four entries yield two names.
  EXPECT_THAT(v->categories(), ElementsAre("Tools", "cat-2"));
  // The version's own name wins over the app's defaultName. Its map holds just "de", whereas the
  // category's map holds just "en", and both still give their text.
  EXPECT_EQ(v->name(), "Eins");
  EXPECT_EQ(v->developerName(), "Dev & Co");
  // An empty versionName counts as missing, so the numeric versionCode 17 is turned into text and
  // used.
  EXPECT_EQ(v->version(), "17");
  EXPECT_EQ(v->bundleVersion(), "5");
  // Links in the JSON are server-relative; icon and screenshots get the server's address put in
  // front. The file link below keeps its relative form in downloadUrl().
  EXPECT_EQ(v->iconUrl(), "https://srv.example/icons/1");
  EXPECT_TRUE(v->isPrerenderedIcon());
  EXPECT_THAT(v->screenshotUrls(), ElementsAre("https://srv.example/shots/1"));
  // Of the two osversion constraints the result is "10.0". Compared as plain text "9.0" would be
  // the greater one, so a change to this choice must not order them as strings.
  EXPECT_EQ(v->osVersion(), "10.0");
  // The device type comes from the constraint's name and its value plays no part, whereas "bva"
  // delivers its value as the app scheme.
  EXPECT_EQ(v->deviceType(), "tablet");
  EXPECT_EQ(v->appScheme(), "a");
  // Dates come in as milliseconds and are kept in whole seconds: 1999 ms becomes 1 s, cut off and
  // not rounded. It also shows creationDate standing in when there is no modificationDate.
  EXPECT_EQ(v->modifiedDate(), AppVersionModel::Date{std::chrono::seconds{1}});
  EXPECT_EQ(v->expirationDate(), AppVersionModel::Date{std::chrono::seconds{1767225600}});
  EXPECT_EQ(v->downloadSize(), 1536);
  EXPECT_EQ(v->downloadUrl(), "/file");
  EXPECT_EQ(v->defaultRank(), 7);
  // A fatal check, because the next line dereferences the step and would crash the whole test run
  // if it were absent.
  ASSERT_TRUE(v->workflowStep());
  EXPECT_EQ(v->workflowStep()->type, ReviewWorkflowStepModel::kReadyToRelease);
  const auto acl = v->acl();
  ASSERT_EQ(acl.size(), 1u);  // the non-list value is skipped
  // The reference points into the local acl, so that copy has to stay in scope for the checks
  // below.
  const auto& release = acl.at("RELEASE");
  ASSERT_EQ(release.size(), 2u);
  EXPECT_EQ(release[0]->uuid(), "g1");
  EXPECT_EQ(release[0]->mode(), "read");
  // An entry such as "g1:read" is split at the colon into uuid and mode. "g2" has no colon and
  // stays in the list, but without a uuid.
  EXPECT_FALSE(release[1]->uuid());
  EXPECT_FALSE(v->allowedAppstoreOperations());  // no split permissions
  // After parsing the action list exists but is empty; filling it is left to validateActionType().
  EXPECT_TRUE(v->actionTypes());
  EXPECT_FALSE(v->hasActions());
}

TEST_F(AppVersionModelTest, FallbacksOfTheParseTable) {
  // Each row isolates one fallback. Version and app are separate columns because the same outcome
  // can come from either, as with the two rows for the name. Note the difference for categories:
  // an absent or empty list gives the localized default, but a list whose elements yield no name
  // gives an empty result. In the last row -1.25 doubled is -2.5, which rounds to -3 and gives
  // -1.5.
  const struct {
    const char* what;
    Json version;
    Json app;
    std::function<void(const AppVersionModel&)> check;
  } rows[] = {
      {"no categories: the localized default", Json::object(), Json::object(),
       [](const auto& v) { EXPECT_THAT(v.categories(), ElementsAre(localizedStringForKey("Without category"))); }},
      // A list with elements gives the names of its objects: of one without objects, none.
      {"categories without objects: empty",
       Json::object(),
       {{"categories", {"a", 1}}},
       [](const auto& v) { EXPECT_TRUE(v.categories().empty()); }},
      {"categories of one value that is no object: empty",
       Json::object(),
       {{"categories", "a"}},
       [](const auto& v) { EXPECT_TRUE(v.categories().empty()); }},
      {"categories null: a list of that one value, which is no object: empty",
       Json::object(),
       {{"categories", nullptr}},
       [](const auto& v) { EXPECT_TRUE(v.categories().empty()); }},
      {"an empty category list: the localized default",
       Json::object(),
       {{"categories", Json::array()}},
       [](const auto& v) { EXPECT_THAT(v.categories(), ElementsAre(localizedStringForKey("Without category"))); }},
      {"categories of objects without a name: empty",
       Json::object(),
       {{"categories", {Json::object(), "a"}}},
       [](const auto& v) { EXPECT_TRUE(v.categories().empty()); }},
      {"no version name or code", Json::object(), Json::object(), [](const auto& v) { EXPECT_EQ(v.version(), "0"); }},
      {"name from the app's default name",
       Json::object(),
       {{"defaultName", "D"}},
       [](const auto& v) { EXPECT_EQ(v.name(), "D"); }},
      {"name from the internal name",
       {{"internalName", "I"}},
       Json::object(),
       [](const auto& v) { EXPECT_EQ(v.name(), "I"); }},
      {"icon without link",
       {{"icon", Json::object()}},
       Json::object(),
       [](const auto& v) {
         // An icon object without a link counts as no icon address, not as the bare server
         // address.
         EXPECT_FALSE(v.iconUrl());
         EXPECT_TRUE(v.isPrerenderedIcon());
       }},
      {"size as text",
       {{"file", {{"size", "1536"}}}},
       Json::object(),
       [](const auto& v) { EXPECT_EQ(v.downloadSize(), 0); }},
      {"modification date wins over creation",
       {{"modificationDate", 5000}, {"creationDate", 1000}},
       Json::object(),
       [](const auto& v) { EXPECT_EQ(v.modifiedDate(), AppVersionModel::Date{std::chrono::seconds{5}}); }},
      {"date as text is none",
       {{"releaseDate", "1000"}},
       Json::object(),
       [](const auto& v) { EXPECT_FALSE(v.releaseDate()); }},
      {"negative rating rounds away from zero",
       {{"rating", -1.25}},
       Json::object(),
       [](const auto& v) { EXPECT_EQ(v.verRating(), -1.5f); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The temporary shared pointer lives until the end of this statement, which keeps the model
    // alive while check uses the reference.
    row.check(*parse(row.version, row.app));
  }
}

TEST_F(AppVersionModelTest, LinksStayAbsentWithoutServer) {
  // Without a server there is no base for the relative links. The model then reports no icon and
  // drops the screenshot instead of handing out "/i" or "/s".
  session_->older->server.reset();
  const auto v = parse({{"icon", {{"link", "/i"}}}, {"screenshots", {{{"link", "/s"}}}}});
  EXPECT_FALSE(v->iconUrl());
  EXPECT_TRUE(v->screenshotUrls().empty());
}

TEST_F(AppVersionModelTest, OperationsOnlyWithSplitPermissions) {
  // The same call gives no value when this flag is off, as the first test expects, so callers must
  // test the result before using it.
  session_->rights->splitPermissions = true;
  const auto v = parse(Json::object(), {{"allowedAppOperations", {"APPROVE_VERSION"}}});
  ASSERT_TRUE(v->allowedAppstoreOperations());
  EXPECT_TRUE(v->allowedAppstoreOperations()->containsOperation("APPROVE_VERSION"));
}

TEST_F(AppVersionModelTest, InformationRowsAndSizes) {
  const auto v = parse({{"name", "N"},
                        {"developerWeb", "https://dev"},
                        {"developerEmail", "a@b"},
                        {"versionName", "2.0"},
                        {"file", {{"size", 1048576}}},
                        {"constraints", {{{"name", "osversion"}, {"value", "12"}}}},
                        {"copyright", ""}},
                       {{"internalName", "com.x"}, {"categories", {{{"name", "A"}}, {{"name", "B"}}}}});
  std::vector<std::string> headers;
  // Operator[] on a const JSON object does not insert a missing key, so every information row has
  // to carry a "header".
  for (const auto& row : v->informationJson()) headers.push_back(row["header"]);
  EXPECT_THAT(headers, ElementsAre(localizedStringForKey("Name"), localizedStringForKey("Developer"),
                                   localizedStringForKey("Categories"), localizedStringForKey("Version"),
                                   localizedStringForKey("Size"), localizedStringForKey("Requires"),
                                   localizedStringForKey("BundleId")));
  // The fixed indexes rely on the header order checked just above: 1 is Developer, 2 Categories
  // and 4 Size. Values that share a row are joined by a line break.
  EXPECT_EQ(v->informationJson()[1]["data"], "https://dev\na@b");
  EXPECT_EQ(v->informationJson()[2]["data"], "A\nB");
  EXPECT_EQ(v->informationJson()[4]["data"], "1 MB");
  // The unit is picked from the byte count before rounding. 1048575 is still below 1048576, so it
  // is shown in KB, and 1023.999 rounds up to "1024 KB" rather than "1 MB". Halves go up: 1536 /
  // 1024 = 1.5 gives "2 KB".
  for (const auto& [bytes, text] : std::vector<std::pair<std::int64_t, std::string>>{{1023, "1023 Bytes"},
                                                                                     {1024, "1 KB"},
                                                                                     {1536, "2 KB"},
                                                                                     {1048575, "1024 KB"},
                                                                                     {1048576, "1 MB"},
                                                                                     {1572864, "2 MB"}}) {
    EXPECT_EQ(formattedDownloadSize(bytes), text);
  }
  // No description means no JSON value at all, not an empty list, so callers can tell that there
  // is nothing to show.
  EXPECT_FALSE(parse(Json::object())->descriptionJson());
  EXPECT_EQ(parse({{"description", "D"}})->descriptionJson(), Json::parse(R"([{"content":"D"}])"));
}

TEST_F(AppVersionModelTest, DeviceAndTimeChecks) {
  struct Row {
    platform::DeviceInfo device;
    std::string systemVersion;
    Json constraints;
    bool supported;
  };
  const auto phone = platform::DeviceInfo::phone();
  const auto tablet = platform::DeviceInfo::tablet();
  // Versions are compared number by number: 9.3.5 is below 10.0 and 10.2 is above 9.3, though text
  // order would say the opposite both times. The device rule is one-sided: a tablet app is refused
  // on a phone, but a smartphone app is accepted on a tablet.
  const Row rows[] = {
      {phone, "9.3.5", {{{"name", "osversion"}, {"value", "10.0"}}}, false},
      {phone, "10.0", {{{"name", "osversion"}, {"value", "10.0"}}}, true},
      {phone, "10.2", {{{"name", "osversion"}, {"value", "9.3"}}}, true},
      {phone, "17.0", {{{"name", "tablet"}}}, false},
      {phone, "17.0", {{{"name", "mobile"}}}, true},
      {tablet, "17.0", {{{"name", "smartphone"}}}, true},
  };
  for (const auto& row : rows) {
    // The rows are const, so the system version is set on a copy.
    auto device = row.device;
    device.systemVersion = row.systemVersion;
    // The override must be in place before isDeviceSupportedByApp() is called below, as the answer
    // depends on the current device.
    platform::DeviceInfo::setCurrentForTesting(device);
    SCOPED_TRACE(row.systemVersion + " " + row.constraints.dump());
    const auto v = parse({{"constraints", row.constraints}}, {{"type", "NATIVE"}});
    EXPECT_EQ(v->isDeviceSupportedByApp(), row.supported);
  }
  const auto expiring = parse({{"expirationDate", 1767225600000}});
  EXPECT_TRUE(expiring->isExpired());  // at the instant itself
  // The same model changes its answer when the session's clock moves back one second, so expiry is
  // worked out on each call and not stored at parsing.
  session_->now -= std::chrono::seconds{1};
  EXPECT_FALSE(expiring->isExpired());
}

TEST_F(AppVersionModelTest, OpenRetriesStoreLinksOverHttps) {
  // Two separate gates: openable lists the schemes the platform claims to handle, opening the
  // addresses that really open. Here itms passes the first and fails the second, which triggers
  // the second attempt with the scheme replaced by https.
  session_->openable = {"itms", "https"};
  session_->opening = {"https://apps.example/app"};
  const auto store = parse({{"link", "itms://apps.example/app"}}, {{"type", "PUBLIC"}});
  EXPECT_TRUE(store->open());
  EXPECT_THAT(session_->opened, ElementsAre("itms://apps.example/app", "https://apps.example/app"));

  session_->opened.clear();
  const auto web = parse({{"link", "ftp://x"}}, {{"type", "WEBCLIP"}});
  EXPECT_FALSE(web->open());  // the platform cannot open it
  EXPECT_TRUE(session_->opened.empty());
  // A native app is not opened through its link, even with https being openable.
  EXPECT_FALSE(parse({{"link", "https://x"}}, {{"type", "NATIVE"}})->open());
}

// --- offered actions ---------------------------------------------------------------------------

struct ActionRow {
  const char* what;
  const char* type;
  bool enrolled = false;
  // Empty means the session has no detection entry for the version, which is a different case from
  // an entry that says not installed; both lead to install.
  std::optional<InstalledVersionDetection> detection;
  bool newer = false;
  bool subscribed = false;
  bool thisApp = false;
  const char* status = "RELEASE";
  bool mayApprove = false;
  bool mayReject = false;
  // Compared as a whole vector, so the order of the codes matters as much as their presence.
  std::vector<ApplicationActionType> expected;
};

TEST_F(AppVersionModelTest, ActionRulesGiveTheOrderedCodes) {
  using namespace ActionType;
  // The version under test is always uuid "v-1" with text "1.0". A detected uuid decides first:
  // otherUuid has the same text "1.0" but still yields update. Only when no uuid is known does the
  // text decide, "0.9" giving update and "1.0" installAgain.
  const InstalledVersionDetection sameUuid{true, 2, "1.0", "v-1"};
  const InstalledVersionDetection otherUuid{true, 2, "1.0", "v-0"};
  const InstalledVersionDetection otherText{true, 1, "0.9", std::nullopt};
  const InstalledVersionDetection sameText{true, 1, "1.0", std::nullopt};
  const InstalledVersionDetection notInstalled{false, 2, std::nullopt, std::nullopt};
  // Install or open actions come first, then unsubscribe, then approve and reject. Unsubscribe is
  // withheld for the app that is itself running, and the row without a type gets neither install
  // nor unsubscribe despite being installed and subscribed.
  const std::vector<ActionRow> rows = {
      {"native, no detection", "NATIVE", false, std::nullopt, false, false, false, "RELEASE", false, false, {install}},
      {"native, not installed", "NATIVE", false, notInstalled, false, false, false, "RELEASE", false, false, {install}},
      {"native, other uuid", "NATIVE", false, otherUuid, false, false, false, "RELEASE", false, false, {update}},
      {"native, same uuid", "NATIVE", false, sameUuid, false, false, false, "RELEASE", false, false, {installAgain}},
      {"native, other text", "NATIVE", false, otherText, false, false, false, "RELEASE", false, false, {update}},
      {"native, same text", "NATIVE", false, sameText, false, false, false, "RELEASE", false, false, {installAgain}},
      {"native, newer installed", "NATIVE", false, otherUuid, true, false, false, "RELEASE", false, false, {install}},
      {"native, subscribed",
       "NATIVE",
       false,
       sameUuid,
       false,
       true,
       false,
       "RELEASE",
       false,
       false,
       {installAgain, unsubscribe}},
      {"native, subscribed own app",
       "NATIVE",
       false,
       sameUuid,
       false,
       true,
       true,
       "RELEASE",
       false,
       false,
       {installAgain}},
      {"native in review with rights",
       "NATIVE",
       false,
       std::nullopt,
       false,
       true,
       false,
       "REVIEW",
       true,
       true,
       {install, unsubscribe, approve, reject}},
      {"public, not enrolled", "PUBLIC", false, std::nullopt, false, false, false, "RELEASE", false, false, {store}},
      {"public, enrolled",
       "PUBLIC",
       true,
       std::nullopt,
       false,
       false,
       false,
       "RELEASE",
       false,
       false,
       {install, store}},
      {"web link",
       "WEBCLIP",
       false,
       std::nullopt,
       false,
       false,
       false,
       "RELEASE",
       false,
       true,
       {open, addHomeScreen, reject}},
      {"no type", "", false, sameUuid, false, true, false, "DEVELOPMENT", true, false, {approve}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    session_->enrolled = row.enrolled;
    // Cleared first because a row without a detection must not inherit the entry of the row
    // before.
    session_->detections.clear();
    if (row.detection) session_->detections["v-1"] = *row.detection;
    session_->newerInstalled = row.newer;
    session_->subscribedApps = row.subscribed ? std::set<std::string>{"app-1"} : std::set<std::string>{};
    session_->thisApp = row.thisApp;
    // The right is granted just for the row's own release status, since the fake holds rights as
    // sets of states rather than as a single flag.
    session_->rights->approveStates = row.mayApprove ? std::set<std::string>{row.status} : std::set<std::string>{};
    session_->rights->rejectStates = row.mayReject ? std::set<std::string>{row.status} : std::set<std::string>{};
    Json app = {{"uuid", "app-1"}};
    // An empty string stands for leaving the key out, so the model sees an app with no type
    // instead of an empty one.
    if (*row.type) app["type"] = row.type;
    const auto v = parse({{"uuid", "v-1"}, {"versionName", "1.0"}, {"releaseStatus", row.status}}, app);
    // Must follow the session setup above and precede the read below, because it computes the
    // codes from the session as it is at this moment.
    v->validateActionType();
    EXPECT_EQ(v->actionTypes()->codes(), row.expected);
  }
}

TEST_F(AppVersionModelTest, ActionRuleSpecialCases) {
  using namespace ActionType;
  // This setting swaps the two web link actions; the table above has open in front of
  // addHomeScreen.
  session_->homeScreenFirst = true;
  auto web = parse({{"link", "https://x"}}, {{"type", "WEBCLIP"}});
  web->validateActionType();
  EXPECT_EQ(web->actionTypes()->codes(), (std::vector{addHomeScreen, open}));
  EXPECT_TRUE(web->showMenu());

  // Unsupported or expired native versions offer no install action but keep the review actions.
  session_->rights->approveStates = {"REVIEW"};
  // An expirationDate of 0 is a real date, the epoch, and not a missing one, so the version counts
  // as expired.
  auto expired = parse({{"releaseStatus", "REVIEW"}, {"expirationDate", 0}}, {{"type", "NATIVE"}});
  expired->validateActionType();
  EXPECT_EQ(expired->actionTypes()->codes(), std::vector{approve});
  EXPECT_FALSE(expired->showMenu());

  // A plain version belongs to no user's session: nothing to install, no review actions.
  AppVersionModel plain;
  plain.setType("NATIVE");
  plain.validateActionType();
  EXPECT_TRUE(plain.actionTypes()->codes().empty());

  ActionTypes types;
  types.add(reject);
  types.add(approve);
  // Setting a code that is already in the list neither moves nor duplicates it: reject keeps its
  // place in front of approve.
  types.set(reject, "again");
  EXPECT_EQ(types.codes(), (std::vector{reject, approve}));
  // A number without a matching action gives an empty string rather than an error, and the
  // localized form passes that empty key through the usual lookup.
  EXPECT_EQ(actionTypeString(14), "");
  EXPECT_EQ(localizedActionTypeString(14), localizedStringForKey(""));
}

TEST_F(AppVersionModelTest, CanDoAction) {
  const struct {
    const char* what;
    Json version;
    Json app;
    bool running;
    bool expected;
  } rows[] = {
      {"native", Json::object(), {{"type", "NATIVE"}}, false, true},
      {"native while installing", Json::object(), {{"type", "NATIVE"}}, true, false},
      {"web link with link", {{"link", "https://x"}}, {{"type", "WEBCLIP"}}, false, true},
      {"public without link", Json::object(), {{"type", "PUBLIC"}}, false, false},
      {"unknown type", Json::object(), {{"type", "OTHER"}}, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto v = parse(row.version, row.app);
    // The set holds raw model pointers. The previous row's model is already destroyed and its
    // address may be reused, so a stale entry could make the new model look as if it were
    // installing.
    session_->installing.clear();
    if (row.running) session_->installing.insert(v.get());
    EXPECT_EQ(v->canDoAction(), row.expected);
  }
}

TEST_F(AppVersionModelTest, ChangeNotificationReachesOnlyThatVersionsObservers) {
  const auto a = parse(Json::object(), {{"type", "NATIVE"}});
  const auto b = parse(Json::object(), {{"type", "NATIVE"}});
  int heardA = 0;
  std::vector<ApplicationActionType> seen;
  // The callback captures locals by reference. The token is declared after them and is therefore
  // destroyed first.
  auto token = a->addActionTypeChangedObserver([&](const platform::Notification&) {
    ++heardA;
    seen = a->actionTypes()->codes();  // already validated when observers run
  });
  // Both models have identical content, so the observer has to be bound to the one object and not
  // to equal data.
  b->postActionTypeChanged();
  EXPECT_EQ(heardA, 0);
  // Posting validates first and then runs the observers before returning, which is why the count
  // and the codes can be checked right away without an explicit validateActionType().
  a->postActionTypeChanged();
  EXPECT_EQ(heardA, 1);
  EXPECT_EQ(seen, std::vector{ActionType::install});
}

TEST_F(AppVersionModelTest, InstallOnlyWhenAnInstallActionIsOffered) {
  const auto v = parse(Json::object(), {{"type", "NATIVE"}});
  // Right after parsing no action is offered yet, so the install is refused. The final count of 1
  // also proves that this refused call never reached the session.
  EXPECT_FALSE(v->installApplication());
  v->validateActionType();
  EXPECT_TRUE(v->canInstallNativeApp());
  EXPECT_TRUE(v->installApplication());
  EXPECT_EQ(session_->installed.size(), 1u);
}

}  // namespace
}  // namespace brenvold
