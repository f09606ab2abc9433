// SPDX-License-Identifier: Apache-2.0
// The editor's app picker and the web-link form, headless against the fake server.
#include "app/education/LessonTemplateAppsViewController.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "ProfileScreensTestSupport.h"
#include "app/config/ColorHex.h"
#include "app/education/AppSelectionCell.h"
#include "app/education/CreateWeblinkTableViewController.h"
#include "app/education/LessonTemplateViewController.h"
#include "app/education/NoContentCell.h"
#include "app/session/AppVersionModel.h"

namespace brenvold::educationtest {
namespace {

using nlohmann::json;
using platform::testing::FakeResponse;
using platform::testing::RecordedRequest;
using Kind = AppsDataSource::Kind;

/// A screen that presents others, standing in for whatever opened them.
class PickerTest : public ProfileScreenTest {
 protected:
  // Runs the app picker and the web-link form against a fake server and checks rows, alerts,
  // recorded requests and the editing model. PickerTest presents the editor over a host screen;
  // its tests set the answers, call openEditor and openPicker, wait for the load, and call
  // leavePicker to have the choice written to the model. The base-info route reads the fixture's
  // fields when a request arrives, so a test must set them before the picker opens.
  // WebLinkFormTest presents the form without the picker and acts as the form's delegate itself.
  void SetUp() override {
    ProfileScreenTest::SetUp();
    host = std::make_shared<platform::ui::ViewController>();
    stage->show(host);
    server.route("GET", api("/apps/baseInfo"), [this](const RecordedRequest& request) {
      // One route serves both kinds: the type filter in the query tells a web-link request from an
      // app request. appsStatus applies to app requests only, so links are answered with 200 even
      // when apps are made to fail.
      const bool links = request.query.find("WEBCLIP") != std::string::npos;
      return FakeResponse::json(envelope(links ? weblinks : apps), links ? 200 : appsStatus);
    });
    // The uuid answered here becomes a path segment of the licence request, so it must match the
    // "tok" in the next route.
    server.route("GET", api("/vpp/tokens"), FakeResponse::json(envelope(R"([{"uuid":"tok"}])")));
    // a-3 has four available licences. a-2 has a licence record without an AVAILABLE count, which
    // differs from having no record at all.
    server.route("GET", api("/vpp/tok/licenses/baseInfo"),
                 FakeResponse::json(envelope(R"([{"appUuid":"a-3","licenseCountMap":{"AVAILABLE":4}},
                                                 {"appUuid":"a-2","licenseCountMap":{"ASSIGNED":2}}])")));
  }
  void TearDown() override {
    picker.reset();
    editor.reset();
    host.reset();
    ProfileScreenTest::TearDown();
  }

  /// The editor over a profile that lists `appUuids`, presented as its openers do.
  void openEditor(std::vector<std::string> appUuids) {
    brenvoldkit::LessonTemplate lessonTemplate;
    lessonTemplate.setUuid("t-1");
    lessonTemplate.setName("Algebra");
    lessonTemplate.setAppUuids(std::move(appUuids));
    model = LessonTemplateDataController::make(console, lessonTemplate, ViewMode::edit);
    auto storyboard = platform::ui::Storyboard::storyboardWithName(LessonTemplateViewController::kStoryboard);
    navigation =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(storyboard->instantiateInitialViewController());
    editor = std::dynamic_pointer_cast<LessonTemplateViewController>(navigation->topViewController());
    // The model is set before the navigation controller is presented, so the editor has it by the
    // time its view is shown.
    editor->setDataController(model);
    host->present(navigation, false);
    platform::RunLoop::main().runUntilIdle();
  }
  /// The picker of one kind, pushed by the editor's add row.
  void openPicker(Kind kind) {
    editor->showAppSelection(kind);
    platform::RunLoop::main().runUntilIdle();
    picker = std::dynamic_pointer_cast<LessonTemplateAppsViewController>(navigation->topViewController());
    // ASSERT_TRUE leaves only the function it stands in and needs that function to return void, so
    // this helper stores the picker in a field and does not return it.
    ASSERT_TRUE(picker);
  }
  // Waits for the data source's loading flag to fall, then drains the main loop so that work
  // posted by the end of the load is done before a test reads the rows.
  void loaded() {
    pumpUntil([&] { return !picker->dataSource->isLoading(); });
    platform::RunLoop::main().runUntilIdle();
  }
  // Pops without animation and drains the loop, so the picker has written its choice into the
  // model when this returns.
  void leavePicker() {
    navigation->popViewController(false);
    platform::RunLoop::main().runUntilIdle();
  }
  /// "name | subtitle | check box image" of each row on show.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    // Layout is forced first, so that the cells reflect the current rows when they are read.
    picker->collectionView->layoutIfNeeded();
    for (int item = 0; item < picker->collectionView->numberOfItems(0); ++item) {
      auto cell = std::dynamic_pointer_cast<AppSelectionCell>(picker->collectionView->cellForItem({0, item}));
      // A cell of another type, such as the NoContentCell of the empty state, is left out, so a
      // picker without matches gives an empty list.
      if (!cell) continue;
      out.push_back(cell->titleLabel->text().value_or("") + " | " + cell->subtitleLabel->text().value_or("") + " | " +
                    cell->selectionImage->image()->name().value_or("?"));
    }
    return out;
  }
  // Counts app and web-link requests together, since they share one path. Comparing the count
  // before and after a step shows whether that step asked the server again.
  std::size_t baseInfoRequests() const { return received("GET", api("/apps/baseInfo")).size(); }

  // The four apps cover the subtitle cases: Atlas is native without a licence, Bingo has a licence
  // without an available count, Chess has four available, and Dice has no licence and a type other
  // than NATIVE. The fake server does not apply the filter, so Dice is listed although its type is
  // not asked for.
  std::string apps = R"([{"uuid":"a-1","type":"NATIVE","name":"Atlas"},{"uuid":"a-2","type":"PUBLIC","name":"Bingo"},
                         {"uuid":"a-3","type":"NATIVE","name":"Chess"},{"uuid":"a-4","type":"WEBAPP","name":"Dice"}])";
  int appsStatus = 200;
  std::string weblinks = "[]";
  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<LessonTemplateDataController> model;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<LessonTemplateViewController> editor;
  std::shared_ptr<LessonTemplateAppsViewController> picker;
};

TEST_F(PickerTest, AppsShowTheirKindOrLicencesAndTheChoiceIsWrittenOnLeaving) {
  // "not-offered" matches no app the server answers, so the test can see that leaving the picker
  // keeps a uuid it had no row for.
  openEditor({"a-1", "not-offered"});
  openPicker(Kind::apps);
  // The load is still running here: openPicker does not wait for the answers, loaded() does.
  EXPECT_TRUE(picker->activityIndicator->isAnimating());
  loaded();
  EXPECT_FALSE(picker->activityIndicator->isAnimating());
  EXPECT_EQ(picker->title(), text("edu_apps"));
  EXPECT_FALSE(picker->addButton->isEnabled());
  // For apps the button is not only disabled but also drawn with a clear tint, as nothing can be
  // created from this picker.
  EXPECT_EQ(picker->addButton->tintColor(), platform::Color::clear());

  // Builds the expected text from the same localised pattern, so the check does not depend on the
  // language of the run.
  const auto licences = [](int n) { return platform::formatLocalized(text("%d Licenses"), {std::to_string(n)}); };
  // The subtitle is the licence count when there is a licence record, else the kind. Bingo's
  // record has only ASSIGNED, so it shows 0 and not its kind; Dice has no record and shows the
  // public kind although its type is WEBAPP. Only Atlas starts checked, since a-1 is in the
  // profile.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Atlas | " + text("Native App") + " | cb_active",
                                              "Bingo | " + licences(0) + " | cb_default",  // no AVAILABLE count
                                              "Chess | " + licences(4) + " | cb_default",
                                              "Dice | " + text("Public App") + " | cb_default"}));
  auto atlas = std::dynamic_pointer_cast<AppSelectionCell>(picker->collectionView->cellForItem({0, 0}));
  EXPECT_EQ(atlas->selectionImage->tintColor(), colorWithRGBHex(0x45A4FF));

  // Choosing Chess, then hiding it by a search: it stays chosen. One character does not filter.
  EXPECT_FALSE(model->hasBeenEdited());
  picker->collectionView->tapItem({0, 2});
  // The tap marks the model as edited at once, although the uuids are written only on leaving.
  EXPECT_TRUE(model->hasBeenEdited());
  EXPECT_EQ(rows()[2], "Chess | " + licences(4) + " | cb_active");
  picker->searchBar->enterText("D");
  EXPECT_EQ(rows().size(), 4u);
  // Two characters do filter, and without regard to case: "AT" finds Atlas.
  picker->searchBar->enterText("AT");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Atlas | " + text("Native App") + " | cb_active"}));
  EXPECT_EQ(model->lessonContent()->appUuids(), (std::vector<std::string>{"a-1", "not-offered"}))
      << "not before leaving";
  leavePicker();
  const auto& chosen = model->lessonContent()->appUuids();
  // Compared as sets, so the order of the written uuids does not matter. The size check that
  // follows catches a duplicate which the set would hide: two uuids from the profile plus a-3 make
  // three.
  EXPECT_EQ(std::set<std::string>(chosen.begin(), chosen.end()), (std::set<std::string>{"a-1", "a-3", "not-offered"}));
  EXPECT_EQ(chosen.size(), 3u);

  // Opened again: the rows of the first load at once, under the last search, with an empty bar.
  const auto asked = baseInfoRequests();
  openPicker(Kind::apps);
  EXPECT_FALSE(picker->activityIndicator->isAnimating());
  EXPECT_EQ(picker->searchBar->text(), "");
  // The one row left is what the earlier search "AT" lets through, although the bar now reads
  // empty.
  EXPECT_EQ(rows().size(), 1u);
  // One character is too short to filter, so typing it lifts the old search and all four rows
  // return.
  picker->searchBar->enterText("s");
  EXPECT_EQ(rows().size(), 4u);
  EXPECT_EQ(baseInfoRequests(), asked);
}

TEST_F(PickerTest, AFailedLoadIsToldAndLeavesTheEmptyState) {
  appsStatus = 500;
  openEditor({});
  openPicker(Kind::apps);
  // Waits for the alert itself, because that is how the failure reaches the teacher.
  pumpUntil([] { return !ScreenStage::alertText().empty(); });
  EXPECT_EQ(ScreenStage::alertText(), alertOf("Connection failed", "Please try again"));
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction("OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(picker->activityIndicator->isAnimating());
  picker->collectionView->layoutIfNeeded();
  // The empty state is a cell too and takes the place of the first row, so it is found at item 0.
  auto empty = std::dynamic_pointer_cast<NoContentCell>(picker->collectionView->cellForItem({0, 0}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->textLabel->text(), text("No apps found.\nPlease check your search entry."));
  EXPECT_EQ(empty->imageView->image()->name(), "ic_emptystate_search");

  // The system-app picker offers no creation either.
  leavePicker();
  openPicker(Kind::systemApps);
  EXPECT_EQ(picker->title(), text("edu_system_apps"));
  EXPECT_FALSE(picker->addButton->isEnabled());
}

TEST_F(PickerTest, ACreatedWebLinkIsOfferedUnchosenUnderTheSearchAndJoinsTheCatalogue) {
  weblinks = R"([{"uuid":"w-1","type":"WEBCLIP","name":"Weather","webClipUrl":"https://weather.example"}])";
  openEditor({});
  openPicker(Kind::weblinks);
  loaded();
  EXPECT_EQ(picker->title(), text("edu_weblinks"));
  EXPECT_TRUE(picker->addButton->isEnabled());
  // A web link shows its address as the subtitle, where an app shows its licence count or kind.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Weather | https://weather.example | cb_default"}));
  picker->searchBar->enterText("zz");
  picker->collectionView->layoutIfNeeded();
  auto empty = std::dynamic_pointer_cast<NoContentCell>(picker->collectionView->cellForItem({0, 0}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->textLabel->text(), text("No websites found.\nPlease check your search entry."));
  EXPECT_EQ(empty->imageView->image()->name(), "img_emptystate_weblinks");

  // "week" matches "Week one" but not "Weather", so the check below passes only if the picker
  // applies the running search to a link that is added later.
  picker->searchBar->enterText("week");
  brenvoldkit::BrenvoldApp created =
      brenvoldkit::BrenvoldApp::webLink("Week one", "https://homework.example/w1", false);
  // webLink() is given only the name, the address and the full-screen choice. The uuid is set by
  // hand, because the choice is stored by uuid.
  created.uuid = "w-2";
  // Calls the delegate method directly, so this test needs neither the form nor a POST route.
  picker->weblinkCreated(created);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Week one | https://homework.example/w1 | cb_default"}));
  ASSERT_EQ(port->added.size(), 1u);
  EXPECT_EQ(port->added[0]->appUuid(), "w-2");
  EXPECT_EQ(port->added[0]->linkUrl(), "https://homework.example/w1");

  // Chosen like any other row; the editor then lists it.
  picker->collectionView->tapItem({0, 0});
  leavePicker();
  EXPECT_EQ(model->lessonContent()->webLinkUuids(), std::vector<std::string>{"w-2"});
  // The server's list holds only Weather, so finding "Week one" here shows that the model resolves
  // w-2 from the created link.
  ASSERT_EQ(model->weblinks()->items().size(), 1u);
  EXPECT_EQ(model->weblinks()->items()[0]->name(), "Week one");
}

// --- the web-link form ----------------------------------------------------------------------------

TEST(WebLinkAddressTest, OnlyAbsoluteHttpOrHttpsAddressesWithAHostAreTakenTrimmed) {
  const struct {
    const char* typed;
    std::optional<std::string> address;
  } cases[] = {
      {"https://homework.example/week1", "https://homework.example/week1"},
      {"  http://homework.example/?a=1 \t", "http://homework.example/?a=1"},
      {"https://127.0.0.1:8080/x", "https://127.0.0.1:8080/x"},
      {"homework.example/week1", std::nullopt},
      {"/week1", std::nullopt},
      {"https://", std::nullopt},
      {"http:///week1", std::nullopt},
      {"ftp://files.example/week1", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:teacher@school.example", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    // The typed text is added to the message because one assertion serves all entries, and its
    // line number alone would not tell which one failed.
    EXPECT_EQ(CreateWeblinkTableViewController::webLinkAddress(c.typed), c.address) << c.typed;
  }
}

// Presents the form in a navigation controller over a host screen and, as the form's delegate,
// records the uuid of each link it is told about.
class WebLinkFormTest : public ProfileScreenTest, public CreateWeblinkTableViewDelegate {
 protected:
  void SetUp() override {
    ProfileScreenTest::SetUp();
    host = std::make_shared<platform::ui::ViewController>();
    stage->show(host);
    form = std::make_shared<CreateWeblinkTableViewController>(console);
    // An aliasing shared_ptr with an empty owner: it points at the fixture without owning it, so
    // releasing it deletes nothing. An ordinary shared_ptr to this would delete the fixture a
    // second time, as the test framework already does so.
    form->delegate = std::shared_ptr<CreateWeblinkTableViewDelegate>(std::shared_ptr<void>(), this);
    host->present(std::make_shared<platform::ui::NavigationController>(form), false);
    platform::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    form.reset();
    host.reset();
    ProfileScreenTest::TearDown();
  }
  void weblinkCreated(const brenvoldkit::BrenvoldApp& app) override {
    // The suffix is added when the host still presents the form. A test that expects the bare uuid
    // thereby also checks that the form had closed before the delegate was told.
    told.push_back(app.uuid.value_or("?") + (host->presentedViewController() ? " while open" : ""));
  }
  void type(const std::shared_ptr<platform::ui::TextField>& field, const std::string& text) {
    // Asserted, so that a field which does not take the text is reported here and not as a
    // puzzling mismatch later.
    ASSERT_TRUE(field->enterText(text));
  }
  std::vector<RecordedRequest> posts() const { return received("POST", api("/apps")); }

  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<CreateWeblinkTableViewController> form;
  std::vector<std::string> told;
};

TEST_F(WebLinkFormTest, DoneNeedsBothTextsAndSendsOneWebClipAsTyped) {
  EXPECT_EQ(form->title(), text("Create Weblink"));
  EXPECT_FALSE(form->fullScreenSwitch->isOn());
  EXPECT_EQ(form->titleForFooterInSection(*form->tableView(), 1), text("edu_fullscreen_webclip_description"));
  EXPECT_FALSE(form->titleForFooterInSection(*form->tableView(), 0));
  EXPECT_FALSE(form->doneButton->isEnabled());
  // Spaces alone count as a name, as the check after the address shows; Done is still disabled
  // here because the address is empty.
  type(form->nameTextField, "  ");
  EXPECT_FALSE(form->doneButton->isEnabled());
  type(form->urlTextField, " https://homework.example/week1 ");
  EXPECT_TRUE(form->doneButton->isEnabled()) << "a name of spaces counts";
  // Emptying either text must disable Done again, so the button has to follow every edit and not
  // just the first complete entry.
  type(form->nameTextField, "");
  EXPECT_FALSE(form->doneButton->isEnabled());
  type(form->nameTextField, " Week one ");

  // Echoes the posted record with a uuid added, in a list of one, so the uuid the delegate is told
  // can only have come from this answer.
  server.route("POST", api("/apps"), [](const RecordedRequest& request) {
    auto app = json::parse(request.body);
    app["uuid"] = "w-9";
    return FakeResponse::json(envelope("[" + app.dump() + "]"));
  });
  ASSERT_TRUE(form->doneButton->tap());
  EXPECT_FALSE(form->doneButton->isEnabled()) << "no second request while one runs";
  // Waits for either outcome, so that a failure shows its alert text in the next check instead of
  // only a wait that ran out.
  pumpUntil([&] { return !told.empty() || !ScreenStage::alertText().empty(); });
  EXPECT_EQ(ScreenStage::alertText(), "");
  EXPECT_EQ(told, std::vector<std::string>{"w-9"}) << "told after the form closed";
  ASSERT_EQ(posts().size(), 1u);
  // The typed name untrimmed, the address without its surrounding spaces; beside the editor's
  // fields the record carries only the catalogue record's initial empty lists.
  const auto body = json::parse(posts()[0].body);
  EXPECT_EQ(body["type"], "WEBCLIP");
  EXPECT_EQ(body["defaultName"], " Week one ");
  EXPECT_EQ(body["fullScreen"], false);
  ASSERT_EQ(body["versions"].size(), 1u);
  const auto& version = body["versions"][0];
  // The single typed name is stored for both locales.
  EXPECT_EQ(version["name"], json::parse(R"({"de_DE":" Week one ","en_US":" Week one "})"));
  EXPECT_EQ(version["releaseStatus"], "RELEASE");
  EXPECT_EQ(version["versionCode"], 1);
  EXPECT_EQ(version["versionName"], "1");
  EXPECT_EQ(version["platforms"], json::parse(R"(["IOS","ANDROID"])"));
  EXPECT_EQ(version["link"], "https://homework.example/week1");
  // Compares the whole body, so a field that is added or missing fails here even when the single
  // checks above pass. The expected record is encoded and parsed again to compare two JSON values,
  // not their text.
  EXPECT_EQ(body, json::parse(platform::encodeJson(brenvoldkit::BrenvoldApp::webLink(
                                                       " Week one ", "https://homework.example/week1", false))
                                  .dump()));
}

TEST_F(WebLinkFormTest, RefusedAddressesAndServerFailuresKeepTheFormOpen) {
  type(form->nameTextField, "Week one");
  type(form->urlTextField, "homework.example/week1");
  // Done can be tapped because both fields hold text; the form of the address is judged only on
  // the tap.
  ASSERT_TRUE(form->doneButton->tap());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(form->urlProblemLabel->isHidden());
  EXPECT_EQ(form->urlProblemLabel->text(), text("edu_weblink_url_refused"));
  // The refusal happens in the form: no request was made.
  EXPECT_TRUE(posts().empty());
  type(form->urlTextField, "https://homework.example/week1");
  EXPECT_TRUE(form->urlProblemLabel->isHidden()) << "typing again clears the message";

  server.route("POST", api("/apps"), FakeResponse::json(R"({"status":"ERROR"})", 500));
  // The switch starts off, so one tap turns it on; the posted body is checked for it further down.
  form->fullScreenSwitch->tap();
  ASSERT_TRUE(form->doneButton->tap());
  pumpUntil([] { return !ScreenStage::alertText().empty(); });
  EXPECT_EQ(ScreenStage::alertText(), alertOf("The weblink creation failed", "Please try again"));
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction("OK"));
  platform::RunLoop::main().runUntilIdle();
  // After the failure Done works again and the text is kept, so the teacher can retry without
  // typing anew.
  EXPECT_TRUE(form->doneButton->isEnabled());
  EXPECT_EQ(form->nameTextField->text(), "Week one");
  EXPECT_TRUE(host->presentedViewController());
  EXPECT_TRUE(told.empty());
  // One request in all: the refused address sent none and the failed attempt sent one.
  ASSERT_EQ(posts().size(), 1u);
  EXPECT_EQ(json::parse(posts()[0].body)["fullScreen"], true);

  // Cancel closes the form and sends nothing.
  ASSERT_TRUE(form->cancelButton->tap());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(posts().size(), 1u);
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace brenvold::educationtest
