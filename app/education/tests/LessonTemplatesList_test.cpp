// SPDX-License-Identifier: Apache-2.0
// The lesson-profile grid and its tile menu, headless against the fake server.
#include "app/education/LessonTemplatesViewController.h"

#include <gtest/gtest.h>

#include "ProfileScreensTestSupport.h"
#include "app/config/ColorHex.h"
#include "app/education/LessonTemplateCellMorePopoverController.h"
#include "app/education/LessonTemplateCollectionViewCell.h"
#include "app/education/LessonTemplatePreviewAppCell.h"
#include "app/education/LessonTemplateViewController.h"
#include "app/education/PreviewAppsCollectionViewDataSource.h"
#include "app/education/TeacherViewController.h"
#include "platform/ui/NavigationController.h"

namespace brenvold::educationtest {
namespace {

using nlohmann::json;
using platform::ui::IndexPath;

// The number n ties a catalogue entry, its icon address and a template's reference together, so
// the expected orders below can be written as plain numbers.
std::string appUuid(int n) { return "app-" + std::to_string(n); }

class LessonTemplatesListTest : public ProfileScreenTest {
 protected:
  // The order matters: the base class makes the port, the console and the stage, then the
  // catalogue and the templates are filled in, and the teacher screen is shown last, over data
  // that is already there.
  void SetUp() override {
    ProfileScreenTest::SetUp();
    // The catalogue in its display order: apps 1..9 and two web links, each with an icon.
    for (int n : {9, 2, 5, 1, 3, 8, 4, 7, 6, 11, 10}) {
      port->addToCatalogue(appUuid(n), "App " + std::to_string(n))
          ->setIconUrl("https://icons.example/" + std::to_string(n));
    }
    // Algebra names its apps as 1 to 9 and its links as 10, 11, while the catalogue has 9, 2, 5
    // and so on and 11 before 10. That difference lets the icon test tell the catalogue's order
    // from the template's.
    json algebra = templateJson("t-1", "Algebra", "me");
    for (int n = 1; n <= 9; ++n) algebra["appUuids"].push_back(appUuid(n));
    algebra["webLinkUuids"] = {appUuid(10), appUuid(11)};
    algebra["appUuids"].push_back("not-in-the-catalogue");
    // A null type and an empty owner are left out of the record, not sent as values. Geometry is
    // served before Ethics but expected after it, so the grid's order is not the server's.
    serveTemplates(json::array(
        {algebra, templateJson("t-2", "Biology test", "me", "EXAM"), templateJson("t-3", "Chemistry", "rick", nullptr),
         templateJson("t-4", "Drama exam", "rick", "EXAM"),
         templateJson("t-5", "\xF0\x9F\x98\x80 Geometry", "me", "UNKNOWN"), templateJson("t-6", "Ethics", "")}));
    server.route("GET", api("/education/lessons"), platform::testing::FakeResponse::json(envelope("[]")));
    screen = std::make_shared<TeacherViewController>(console);
    stage->show(std::make_shared<platform::ui::NavigationController>(screen));
    // Both conditions are needed before the tests touch the screen: the spinner has stopped and
    // the join button is enabled. The loop is then run until idle, so work still queued is done
    // before the list is fetched.
    pumpUntil([&] {
      return !screen->manageLessonsActivityIndicator->isAnimating() && screen->joinClassRoomButton->isEnabled();
    });
    platform::RunLoop::main().runUntilIdle();
    list = std::dynamic_pointer_cast<LessonTemplatesViewController>(screen->lessonTemplatesViewController());
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the list
    // without checking it.
    ASSERT_TRUE(list);
  }
  /// Whether the teacher screen shows the lesson content editor.
  bool editorShown() const {
    // The editor sits inside a navigation controller of its own, so the topmost controller is
    // unwrapped first. An alert in front makes this false even with an editor behind it, which is
    // why the tests close alerts before asking.
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        platform::ui::Application::shared().keyWindow()->topmostViewController());
    return navigation && std::dynamic_pointer_cast<LessonTemplateViewController>(navigation->topViewController());
  }

  std::vector<std::string> shown() {
    std::vector<std::string> names;
    names.reserve(list->collectionView->numberOfItems(0));
    for (int item = 0; item < list->collectionView->numberOfItems(0); ++item) {
      names.push_back(list->lessonTemplate({0, item})->name().value_or("<none>"));
    }
    return names;
  }
  // Lays the grid out first so that the cell reflects the current data. The result is null when
  // there is no cell for the item or it has another type.
  std::shared_ptr<LessonTemplateCollectionViewCell> tile(int item) {
    list->collectionView->layoutIfNeeded();
    return std::dynamic_pointer_cast<LessonTemplateCollectionViewCell>(list->collectionView->cellForItem({0, item}));
  }
  void search(const std::string& text) { list->templateSearchBar->enterText(text); }

  std::shared_ptr<TeacherViewController> screen;
  std::shared_ptr<LessonTemplatesViewController> list;
};

TEST_F(LessonTemplatesListTest, TogglesChooseOwnOrEveryonesAndExamsOrTheRest) {
  EXPECT_TRUE(list->myTemplatesFilterButton->isSelected());
  EXPECT_FALSE(list->examsFilterButton->isSelected());
  struct Case {
    bool mine;
    bool exams;
    std::vector<std::string> names;
  };
  // No type and an unknown type count as not an exam; a template without owner is nobody's.
  for (const auto& c :
       std::vector<Case>{{true, false, {"Algebra", "\xF0\x9F\x98\x80 Geometry"}},
                         {true, true, {"Biology test"}},
                         {false, true, {"Biology test", "Drama exam"}},
                         {false, false, {"Algebra", "Chemistry", "Ethics", "\xF0\x9F\x98\x80 Geometry"}}}) {
    // A tap flips the toggle, so it is tapped only when its state differs from the case. The first
    // case is the starting state and needs no tap; each later one changes a single toggle.
    if (list->myTemplatesFilterButton->isSelected() != c.mine) list->myTemplatesFilterButton->tap();
    if (list->examsFilterButton->isSelected() != c.exams) list->examsFilterButton->tap();
    EXPECT_EQ(shown(), c.names) << c.mine << c.exams;
    EXPECT_FALSE(list->emptyStateView->isVisible());
  }
  // Selected, a toggle is filled with the tint; not selected, outlined in it.
  const auto tint = colorWithRGBHex(0x95B507);
  // The last case left both toggles off, so the outlined look is checked first and the tap below
  // brings the filled one.
  EXPECT_EQ(list->myTemplatesFilterButton->backgroundColor(), platform::Color::whiteColor());
  EXPECT_EQ(list->myTemplatesFilterButton->layer().borderColor, tint);
  list->myTemplatesFilterButton->tap();
  EXPECT_EQ(list->myTemplatesFilterButton->backgroundColor(), tint);
  EXPECT_EQ(list->myTemplatesFilterButton->layer().borderColor, platform::Color::whiteColor());

  // Nothing to show: the empty state takes the grid's place.
  server.route("GET", api("/education/lesson/templates"), platform::testing::FakeResponse::json(envelope("[]")));
  bool reloaded = false;
  // The list is told to reload inside the completion, when the empty answer has arrived. The flag
  // is captured by reference, which works because the pump below keeps this scope alive until it
  // is set.
  screen->reloadLessonTemplates([&] {
    list->reloadList();
    reloaded = true;
  });
  pumpUntil([&] { return reloaded; });
  EXPECT_TRUE(list->emptyStateView->isVisible());
  EXPECT_FALSE(list->collectionView->isVisible());
}

TEST_F(LessonTemplatesListTest, SearchIsAPatternIgnoringCaseAndWhiteSpaceAndAnInvalidOneFindsNothing) {
  // With "Mine" off and exams off, the searches run over Algebra, Chemistry, Ethics and Geometry.
  list->myTemplatesFilterButton->tap();
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  for (const auto& c : std::vector<Case>{
           {"EMI", {"Chemistry"}},
           {"^[ae]", {"Algebra", "Ethics"}},
           {"al gebra", {"Algebra"}},  // white space in the pattern is ignored
           {"c#omment ends the pattern", {"Chemistry", "Ethics"}},
           {"(", {}},  // not a pattern: nothing, and no message
           {"geo", {"\xF0\x9F\x98\x80 Geometry"}},
       }) {
    search(c.text);
    EXPECT_EQ(shown(), c.names) << c.text;
    EXPECT_EQ(ScreenStage::alertText(), "");
    EXPECT_FALSE(list->emptyStateView->isVisible()) << "a search without result is an empty grid";
  }
  // The match behind the emoji is highlighted at its place in the name's bytes.
  const auto name = tile(0)->lessonTemplateNameLabel->attributedText();
  ASSERT_TRUE(name);
  EXPECT_EQ(name->string(), "\xF0\x9F\x98\x80 Geometry");
  // Positions count bytes: the emoji takes 0 to 3, the space is 4 and "Geo" is 5 to 7. Bytes 4 and
  // 8 are the neighbours that must stay plain, so a highlight shifted by one would show.
  EXPECT_FALSE(name->attributesAt(4).backgroundColor);
  EXPECT_EQ(name->attributesAt(5).backgroundColor, platform::Color::rgba(1, 1, 0));
  EXPECT_EQ(name->attributesAt(7).backgroundColor, platform::Color::rgba(1, 1, 0));
  EXPECT_FALSE(name->attributesAt(8).backgroundColor);

  // While a search text stands, a reload of the list keeps the last result.
  serveTemplates(json::array({templateJson("t-1", "Algebra", "me")}));
  // The console now holds Algebra alone, yet the grid still shows Geometry from the last search.
  // Clearing the text below is what brings in the new list.
  EXPECT_EQ(shown(), std::vector<std::string>{"\xF0\x9F\x98\x80 Geometry"});
  search("");
  EXPECT_EQ(shown(), std::vector<std::string>{"Algebra"});
  // Without a search text the label has no attributed text at all, so no highlight of the earlier
  // result remains.
  EXPECT_FALSE(tile(0)->lessonTemplateNameLabel->attributedText());
}

TEST_F(LessonTemplatesListTest, TilesShowOwnerExamBadgeMenuAndAtMostSixIconsInCatalogueOrder) {
  // Every owner's profiles without the exams: item 0 is Algebra, item 1 Chemistry, item 2 Ethics.
  list->myTemplatesFilterButton->tap();
  const auto algebra = tile(0);
  ASSERT_TRUE(algebra);
  // The template carries just the owner's uuid "me"; the name comes from the user group answer set
  // up in the fixture.
  EXPECT_EQ(algebra->teacherNameLabel->text(), "tara.teacher");
  EXPECT_FALSE(algebra->moreButton->isHidden());
  EXPECT_TRUE(algebra->examBadgeView->isHidden());
  const auto icons = std::dynamic_pointer_cast<PreviewAppsCollectionViewDataSource>(algebra->collectionViewDataSource);
  ASSERT_TRUE(icons);
  // Apps before web links, each in the catalogue's order; apps the catalogue lacks give none.
  std::vector<std::optional<std::string>> expected;
  for (int n : {9, 2, 5, 1, 3, 8, 4, 7, 6, 11, 10}) expected.emplace_back("https://icons.example/" + std::to_string(n));
  EXPECT_EQ(icons->iconUrls, expected);
  // The data source keeps all eleven addresses and the limit applies to the grid's item count. The
  // unknown uuid adds to neither number.
  EXPECT_EQ(algebra->collectionView->numberOfItems(0), 6);
  algebra->collectionView->layoutIfNeeded();
  auto first = std::dynamic_pointer_cast<LessonTemplatePreviewAppCell>(algebra->collectionView->cellForItem({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->iconIdentifier(), "https://icons.example/9");

  EXPECT_EQ(tile(1)->teacherNameLabel->text(), "rick.reviewer");
  EXPECT_TRUE(tile(1)->moreButton->isHidden()) << "another teacher's profile";
  // Ethics has no owner, so its label has no text at all, which is not the same as an empty
  // string.
  EXPECT_EQ(tile(2)->teacherNameLabel->text(), std::nullopt);
  EXPECT_TRUE(tile(2)->moreButton->isHidden()) << "a profile without owner is nobody's";
  EXPECT_EQ(tile(2)->collectionView->numberOfItems(0), 0);
  list->examsFilterButton->tap();
  // With exams on and every owner's profiles shown, item 0 is now Biology test.
  EXPECT_FALSE(tile(0)->examBadgeView->isHidden());
  EXPECT_EQ(tile(0)->examBadgeLabel->text(), text("edu_exam"));
}

TEST_F(LessonTemplatesListTest, ColumnsFollowTheOrientationAndTheWidthAndASecondTapDeselects) {
  // Works the column count out from the tile width, with 24 points of inset on each side and 24
  // between tiles. Three tiles that fill a width of 768 are 224 wide, and (768 - 48 + 24) / (224 +
  // 24) gives 3.
  auto columnsAt = [&](double width, double height, double viewWidth) {
    auto device = platform::DeviceInfo::tablet();
    device.screenWidth = width;
    device.screenHeight = height;
    // Replaces the tablet the stage had set; the stage's destructor clears the override, so it
    // does not reach the next test.
    platform::DeviceInfo::setCurrentForTesting(device);
    list->view()->setFrame({0, 0, viewWidth, 700});
    list->updateItemSize();
    const double item = list->collectionViewLayout->itemSize().width;
    EXPECT_EQ(item, list->collectionViewLayout->itemSize().height);
    return static_cast<int>((viewWidth - 48 + 24) / (item + 24));
  };
  EXPECT_EQ(columnsAt(768, 1024, 768), 3);
  EXPECT_EQ(columnsAt(1024, 768, 1024), 4);
  // Same landscape device as the line before, but a view 24 points narrower: orientation alone
  // does not decide the number of columns.
  EXPECT_EQ(columnsAt(1024, 768, 1000), 3);
  EXPECT_EQ(list->collectionViewLayout->sectionInset(), (platform::ui::EdgeInsets{8, 24, 8, 24}));

  list->collectionView->layoutIfNeeded();
  const auto grey = std::vector<platform::Color>{colorWithRGBHex(0x9B9B9B), colorWithRGBHex(0x828181)};
  EXPECT_EQ(tile(1)->footerContainer->colors(), grey);
  ASSERT_TRUE(list->collectionView->tapItem({0, 1}));
  EXPECT_EQ(screen->selectedLessonTemplate()->name(), "\xF0\x9F\x98\x80 Geometry");
  EXPECT_EQ(tile(1)->footerContainer->colors(),
            (std::vector<platform::Color>{colorWithRGBHex(0x409CF4), colorWithRGBHex(0x5670E2)}));
  // The second tap reports false because the item ends up not selected. The selection lives in the
  // teacher screen, the tile's colours and the collection view, and the checks below make sure
  // that the three agree.
  EXPECT_FALSE(list->collectionView->tapItem({0, 1}));
  EXPECT_FALSE(screen->selectedLessonTemplate());
  EXPECT_EQ(tile(1)->footerContainer->colors(), grey);
  EXPECT_TRUE(list->collectionView->indexPathsForSelectedItems().empty());
}

TEST_F(LessonTemplatesListTest, MenuReadsAndDeletesOnlyByAUuid) {
  // The console holds a template without uuid (as a list answer may carry one).
  serveTemplates(json::array({templateJson("t-1", "Algebra", "me"), templateJson("", "Loose", "me")}));
  ASSERT_EQ(shown(), (std::vector<std::string>{"Algebra", "Loose"}));
  // Counted after the templates were served, so any request the menu makes from here on shows up
  // as a difference.
  const auto requestsBefore = server.requests().size();
  // Returns the menu, so it has to use EXPECT: ASSERT needs a function returning void. The run
  // loop is drained so that the popover is presented before it is looked up.
  auto openMenu = [&](int item) {
    tile(item)->moreButton->tap();
    platform::RunLoop::main().runUntilIdle();
    auto menu = std::dynamic_pointer_cast<LessonTemplateCellMorePopoverController>(list->presentedViewController());
    EXPECT_TRUE(menu);
    return menu;
  };
  auto menu = openMenu(1);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->preferredContentSize().width, 150);
  EXPECT_EQ(menu->preferredContentSize().height, menu->tableView()->rectForSection(0).height());
  // Without this, a height of zero on both sides would satisfy the comparison above.
  EXPECT_GT(menu->preferredContentSize().height, 0);
  ASSERT_TRUE(menu->tableView()->tapRow({0, 0}));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(ScreenStage::alertText(), alertOf("Failed to load lesson template", "Please try again"));
  // Closed before the editor check, because editorShown() is false under any alert and would prove
  // nothing.
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction("OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(editorShown());

  menu = openMenu(1);
  ASSERT_TRUE(menu->tableView()->tapRow({0, 1}));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(ScreenStage::alertText(), alertOf("edu_profile_deletion_title", "edu_profile_deletion_description"));
  // Confirms the question on purpose, so that the missing uuid, and not a cancelled alert, is what
  // keeps the profile.
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction(text("edu_profile_deletion_ok")));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(ScreenStage::alertText(), "") << "a template without uuid is not deleted, and nothing is told";
  EXPECT_EQ(shown(), (std::vector<std::string>{"Algebra", "Loose"}));
  EXPECT_EQ(server.requests().size(), requestsBefore) << "nothing read or deleted by an empty path";
}

TEST_F(LessonTemplatesListTest, EditOfAMenuClosedWhileTheTemplateLoadsStillOpensTheEditorOrTells) {
  // The teacher closes the menu (a tap outside it) before the template's answer: the answer is
  // still acted on, a failure first, then a success.
  const auto path = api("/education/lesson/templates/t-1");
  // The row tap and the dismissal follow each other without a turn of the run loop, so the menu is
  // closed before an answer delivered on that loop can be handled. Once nothing is presented over
  // the list, the alert or the editor has to appear without the menu.
  auto editThenClose = [&] {
    tile(0)->moreButton->tap();
    platform::RunLoop::main().runUntilIdle();
    auto menu = std::dynamic_pointer_cast<LessonTemplateCellMorePopoverController>(list->presentedViewController());
    EXPECT_TRUE(menu && menu->tableView()->tapRow({0, 0}));
    if (menu) menu->dismiss(true);
    EXPECT_FALSE(list->presentedViewController());
  };

  server.route("GET", path, platform::testing::FakeResponse::json(R"({"status":"ERROR"})", 500));
  editThenClose();
  pumpUntil([&] { return !ScreenStage::alertText().empty(); });
  EXPECT_EQ(ScreenStage::alertText(), alertOf("Failed to load lesson template", "Please try again"));
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction("OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(editorShown());

  // Replaces the failing route for the same path, so the second Edit gets the template.
  server.route(
      "GET", path,
      platform::testing::FakeResponse::json(envelope("[" + templateJson("t-1", "Algebra", "me").dump() + "]")));
  editThenClose();
  pumpUntil([&] { return editorShown(); });
  // One request for each Edit: the failed read is not repeated by itself.
  EXPECT_EQ(received("GET", path).size(), 2u);
  EXPECT_EQ(ScreenStage::alertText(), "");
}

TEST_F(LessonTemplatesListTest, EditOfAProfileTheConsoleNoLongerHoldsClosesTheMenuAndTells) {
  // The template was read into the list before the console's list lost it; the console answers
  // every refresh (also one it does not store), so the menu does not wait for ever.
  const auto algebra = list->lessonTemplate({0, 0});
  ASSERT_TRUE(algebra);
  server.route("GET", api("/education/lesson/templates/t-1"),
               platform::testing::FakeResponse::json(envelope(templateJson("t-1", "Algebra", "me").dump())));
  auto menu = std::make_shared<LessonTemplateCellMorePopoverController>();
  menu->lessonTemplate = algebra;
  menu->lessonTemplatesViewController = list;
  menu->teacherViewController = screen;
  menu->console = console;
  serveTemplates(json::array());
  list->present(menu, false);
  menu->editLessonTemplate();
  // Checked before the run loop turns, while the answer is still outstanding.
  EXPECT_TRUE(menu->editActivityIndicator->isAnimating());
  pumpUntil([&] { return !ScreenStage::alertText().empty(); });
  // The read itself succeeds, once. The alert comes from the console no longer holding the
  // profile, not from a failed request.
  EXPECT_EQ(received("GET", api("/education/lesson/templates/t-1")).size(), 1u);
  EXPECT_EQ(ScreenStage::alertText(), alertOf("Failed to load lesson template", "Please try again"));
  EXPECT_FALSE(menu->editActivityIndicator->isAnimating());
  // The menu has closed itself, unlike in the test above, where the test dismisses it.
  EXPECT_FALSE(menu->presentingViewController());
  EXPECT_FALSE(editorShown());
}

}  // namespace
}  // namespace brenvold::educationtest
