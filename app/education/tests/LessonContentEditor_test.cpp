// SPDX-License-Identifier: Apache-2.0
// The lesson content editor and its cells, headless against the demo server.
#include "app/education/LessonTemplateViewController.h"

#include <gtest/gtest.h>

#include "ProfileScreensTestSupport.h"
#include "app/config/ColorHex.h"
#include "app/education/AddItemCell.h"
#include "app/education/AppItemCell.h"
#include "app/education/ExamItemCell.h"
#include "app/education/NoContentButtonCell.h"
#include "app/education/RestrictionItemCell.h"
#include "app/education/TextInputCell.h"
#include "app/education/WebsiteItemCell.h"
#include "app/session/AppVersionModel.h"
#include "kit/education/LessonApi.h"

namespace brenvold::educationtest {
namespace {

using brenvoldkit::LessonTemplate;
using brenvoldkit::LessonType;
using platform::ui::IndexPath;

constexpr int kNameSection = 0, kAppsSection = 1, kSystemAppsSection = 2, kWeblinksSection = 3,
              kRestrictionsSection = 4;

class LessonContentEditorTest : public EducationDemoTest {
 protected:
  void SetUp() override {
    EducationDemoTest::SetUp();
    stage = std::make_unique<ScreenStage>();
    console = TeacherConsole::make(port);
    host = std::make_shared<platform::ui::ViewController>();
    stage->show(host);
  }
  void TearDown() override {
    editor.reset();
    host.reset();
    stage.reset();
    EducationDemoTest::TearDown();
  }

  /// The editor as its openers show it: the storyboard's navigation controller, presented.
  std::shared_ptr<LessonTemplateViewController> open(std::shared_ptr<LessonTemplateDataController> model) {
    auto storyboard = platform::ui::Storyboard::storyboardWithName(LessonTemplateViewController::kStoryboard);
    auto navigation =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(storyboard->instantiateInitialViewController());
    editor = std::dynamic_pointer_cast<LessonTemplateViewController>(navigation->topViewController());
    editor->setDataController(std::move(model));
    editor->onClose = [this](std::shared_ptr<brenvoldkit::LessonContent> content) {
      closedWith.push_back(std::move(content));
    };
    editor->onCancel = [this] { cancelled += host->presentedViewController() ? 100 : 1; };
    host->present(navigation, false);
    platform::RunLoop::main().runUntilIdle();
    return editor;
  }
  template <class Cell>
  std::shared_ptr<Cell> cell(int section, int item) {
    editor->collectionView->layoutIfNeeded();
    return std::dynamic_pointer_cast<Cell>(editor->collectionView->cellForItem({section, item}));
  }
  platform::ui::Rect frame(int section, int item) {
    editor->collectionView->layoutIfNeeded();
    return editor->collectionView->layoutAttributesForItem({section, item}).value().frame;
  }
  double headerHeight(int section) {
    return editor->adapter()
        ->referenceSizeForHeaderInSection(*editor->collectionView, *editor->collectionViewLayout, section)
        .value_or(platform::ui::Size{})
        .height;
  }
  bool isOpen() const { return host->presentedViewController() != nullptr; }
  void pressDone() {
    ASSERT_TRUE(editor->doneButton->tap());
    EXPECT_FALSE(editor->view()->isUserInteractionEnabled()) << "no second save while one runs";
    pumpUntil([&] { return !ScreenStage::alertText().empty() || !closedWith.empty(); });
    platform::RunLoop::main().runUntilIdle();
  }
  demo::Json storedLesson(const std::string& uuid) {
    for (const auto& lesson : state("lessons")) {
      if (lesson["uuid"] == uuid) return lesson;
    }
    return nullptr;
  }

  std::unique_ptr<ScreenStage> stage;
  std::shared_ptr<TeacherConsole> console;
  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<LessonTemplateViewController> editor;
  std::vector<std::shared_ptr<brenvoldkit::LessonContent>> closedWith;
  int cancelled = 0;
};

TEST_F(LessonContentEditorTest, NewProfileOffersAddRowsAndDoneFollowsTheName) {
  const auto model = LessonTemplateDataController::make(console, LessonTemplate(), ViewMode::create);
  open(model);
  EXPECT_EQ(editor->title(), text("Create lesson profile title"));
  EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), editor->doneButton);
  EXPECT_FALSE(editor->doneButton->isEnabled());
  EXPECT_TRUE(editor->examBannerView->isHidden());
  EXPECT_EQ(editor->examBannerHeightConstraint->constant(), 0);

  // The name and exam rows have no header and no top inset; every other section has a header.
  ASSERT_EQ(editor->collectionView->numberOfSections(), 5);
  EXPECT_EQ(editor->collectionView->numberOfItems(kNameSection), 2);
  EXPECT_EQ(headerHeight(kNameSection), 0);
  EXPECT_EQ(
      editor->adapter()->insetForSectionAt(*editor->collectionView, *editor->collectionViewLayout, kNameSection)->top,
      0);
  const double fullWidth = frame(kNameSection, 0).width();
  const struct {
    int section;
    const char* title;
  } addRows[] = {
      {kAppsSection, "edu_add_apps"}, {kSystemAppsSection, "edu_add_apps"}, {kWeblinksSection, "edu_add_weblinks"}};
  for (const auto& row : addRows) {
    EXPECT_EQ(headerHeight(row.section), CustomizedAdapter::kHeaderHeight);
    ASSERT_EQ(editor->collectionView->numberOfItems(row.section), 1) << row.section;
    const auto add = cell<NoContentButtonCell>(row.section, 0);
    ASSERT_TRUE(add) << row.section;
    EXPECT_EQ(add->button->titleForState(platform::ui::ControlState::normal), text(row.title));
    EXPECT_EQ(add->button->backgroundColor(), colorWithRGBHex(0x95B507));
    EXPECT_EQ(frame(row.section, 0).height(), 50);
    EXPECT_EQ(frame(row.section, 0).width(), fullWidth);
  }
  EXPECT_EQ(headerHeight(kRestrictionsSection), CustomizedAdapter::kHeaderHeight);
  EXPECT_EQ(editor->collectionView->numberOfItems(kRestrictionsSection), 7);

  // Typing and clearing the name: Done follows, and the model counts as edited.
  const auto name = cell<TextInputCell>(kNameSection, 0);
  ASSERT_TRUE(name);
  ASSERT_TRUE(name->textField->enterText("A"));
  EXPECT_TRUE(editor->doneButton->isEnabled());
  EXPECT_TRUE(model->hasBeenEdited());
  ASSERT_TRUE(name->textField->enterText(""));
  EXPECT_FALSE(editor->doneButton->isEnabled());
  EXPECT_EQ(model->lessonContent()->name(), "");

  // The exam switch: EXAM with the banner, then REGULAR (not absent) without.
  const auto exam = cell<ExamItemCell>(kNameSection, 1);
  ASSERT_TRUE(exam);
  ASSERT_TRUE(exam->switcher->tap());
  EXPECT_EQ(model->lessonContent()->type(), LessonType::exam);
  EXPECT_FALSE(editor->examBannerView->isHidden());
  EXPECT_EQ(editor->examBannerHeightConstraint->constant(), 50);
  ASSERT_TRUE(exam->switcher->tap());
  EXPECT_EQ(model->lessonContent()->type(), LessonType::regular);
  EXPECT_TRUE(editor->examBannerView->isHidden());

  // Cancel after editing: closed, the opener told after the dismissal, nothing sent.
  const auto templates = state("lessonTemplates").size();
  ASSERT_TRUE(editor->cancelButton->tap());
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(state("lessonTemplates").size(), templates);
}

TEST_F(LessonContentEditorTest, ItemsAreFollowedByAnAddRowOfTheirSize) {
  const auto canteen = port->addToCatalogue(app("12"), "Canteen Menu");
  const auto weather = port->addToCatalogue(app("29"), "Weather");
  weather->setLinkUrl("https://weather.example");
  LessonTemplate lessonTemplate;
  lessonTemplate.setName("Geography");
  const auto model = LessonTemplateDataController::make(console, lessonTemplate, ViewMode::edit);
  open(model);
  EXPECT_EQ(editor->title(), text("Edit lesson profile title"));
  EXPECT_TRUE(editor->doneButton->isEnabled());

  // What the picker commits rebuilds the editor's lists.
  model->lessonContent()->setAppUuids({app("12")});
  model->reloadApps();
  model->lessonContent()->setWebLinkUuids({app("29")});
  model->reloadWeblinks();
  ASSERT_EQ(editor->collectionView->numberOfItems(kAppsSection), 2);
  const auto appRow = cell<AppItemCell>(kAppsSection, 0);
  ASSERT_TRUE(appRow);
  EXPECT_EQ(appRow->label->text(), "Canteen Menu");
  EXPECT_TRUE(appRow->deleteIcon->isHidden());
  const auto add = cell<AddItemCell>(kAppsSection, 1);
  ASSERT_TRUE(add);
  EXPECT_FALSE(add->button->titleForState(platform::ui::ControlState::normal)) << "the interface file's look only";
  EXPECT_EQ(add->button->layer().borderWidth, 2);
  EXPECT_EQ(add->button->layer().cornerRadius, 17);
  EXPECT_EQ(add->button->layer().borderColor, colorWithRGBHex(0x95B507));
  EXPECT_EQ(frame(kAppsSection, 1).size, frame(kAppsSection, 0).size);

  const auto linkRow = cell<WebsiteItemCell>(kWeblinksSection, 0);
  ASSERT_TRUE(linkRow);
  EXPECT_EQ(linkRow->label->text(), "https://weather.example");
  EXPECT_EQ(linkRow->subtitle->text(), "Weather");
  EXPECT_EQ(frame(kWeblinksSection, 1).size, frame(kWeblinksSection, 0).size);
  EXPECT_LT(frame(kWeblinksSection, 0).width() * 2, frame(kNameSection, 0).width()) << "three columns";
}

TEST_F(LessonContentEditorTest, ReadOnlyLocksNameAndSwitchesButNotTheExamSwitch) {
  LessonTemplate lessonTemplate;
  lessonTemplate.setName("Maths practice");
  lessonTemplate.setAllowCamera(true);
  const auto model = LessonTemplateDataController::make(console, lessonTemplate, ViewMode::readOnly);
  open(model);
  EXPECT_EQ(editor->title(), text("Edit lesson profile title"));
  EXPECT_FALSE(editor->navigationItem()->rightBarButtonItem()) << "no Done";
  const auto name = cell<TextInputCell>(kNameSection, 0);
  ASSERT_TRUE(name);
  EXPECT_FALSE(name->textField->isEnabled());
  EXPECT_EQ(name->textField->text(), "Maths practice");
  for (int section : {kAppsSection, kSystemAppsSection, kWeblinksSection}) {
    EXPECT_EQ(editor->collectionView->numberOfItems(section), 0) << "no add rows";
  }
  const auto camera = cell<RestrictionItemCell>(kRestrictionsSection, 0);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->label->text(), text("Allow Camera"));
  EXPECT_TRUE(camera->switcher->isOn());
  EXPECT_FALSE(camera->switcher->isEnabled());
  EXPECT_FALSE(camera->switcher->tap());
  EXPECT_EQ(model->lessonContent()->allowCamera(), true);

  const auto exam = cell<ExamItemCell>(kNameSection, 1);
  ASSERT_TRUE(exam);
  ASSERT_TRUE(exam->switcher->tap());
  EXPECT_FALSE(editor->examBannerView->isHidden());
}

TEST_F(LessonContentEditorTest, RunningLessonIsSavedAndAnEndOutsideTheTimetableIsTold) {
  auto read = await<brenvoldkit::Result<std::shared_ptr<brenvoldkit::Lesson>>>(
      [](auto done) { brenvoldkit::LessonApi::get(kFractionsLesson, done); });
  ASSERT_TRUE(read);
  const auto lesson = read.value();
  open(LessonTemplateDataController::make(console, lesson, ViewMode::edit));
  EXPECT_EQ(editor->title(), text("Edit lesson"));
  EXPECT_EQ(editor->collectionView->numberOfItems(kNameSection), 1) << "no exam switch for a lesson";
  EXPECT_EQ(editor->examBannerView->isHidden(), lesson->type() != LessonType::exam);

  // The school day ends at 15:35 UTC; an end at 18:00 UTC is outside it.
  demo->inspect(demo::testing::keepSchoolDayOnly);
  const std::int64_t today =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock->wallNow().time_since_epoch()).count() / 86400000 *
      86400000;
  const auto edited = std::dynamic_pointer_cast<brenvoldkit::Lesson>(editor->dataController()->lessonContent());
  ASSERT_TRUE(edited);
  edited->setDesiredEndTime(today + 18 * 3600000);
  ASSERT_TRUE(cell<TextInputCell>(kNameSection, 0)->textField->enterText("Fractions, edited"));
  ASSERT_TRUE(cell<RestrictionItemCell>(kRestrictionsSection, 4)->switcher->tap());
  pressDone();
  EXPECT_EQ(ScreenStage::alertText(),
            alertOf("Lesson is outside of the timetable", "Please pick a time frame inside of the timetable"));
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction("OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(isOpen());
  EXPECT_TRUE(editor->view()->isUserInteractionEnabled());
  EXPECT_EQ(cell<TextInputCell>(kNameSection, 0)->textField->text(), "Fractions, edited");
  EXPECT_EQ(storedLesson(kFractionsLesson)["name"], "Fractions");

  edited->setDesiredEndTime(today + 9 * 3600000);
  pressDone();
  ASSERT_EQ(closedWith.size(), 1u);
  EXPECT_EQ(closedWith[0]->name(), "Fractions, edited");
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(storedLesson(kFractionsLesson)["name"], "Fractions, edited");
  EXPECT_EQ(storedLesson(kFractionsLesson)["allowMessages"], true);
}

TEST_F(LessonContentEditorTest, FailedSaveKeepsTheEditsAndTheScreen) {
  LessonTemplate gone;
  gone.setUuid("16000000-0000-4000-8000-0000000000ff");
  gone.setName("Removed elsewhere");
  open(LessonTemplateDataController::make(console, gone, ViewMode::edit));
  ASSERT_TRUE(cell<TextInputCell>(kNameSection, 0)->textField->enterText("Still here"));
  pressDone();
  EXPECT_EQ(ScreenStage::alertText(), alertOf("Failed to save lesson profile", "Please try again"));
  ASSERT_TRUE(ScreenStage::alertOnTop()->chooseAction("OK"));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(isOpen());
  EXPECT_TRUE(closedWith.empty());
  EXPECT_TRUE(editor->view()->isUserInteractionEnabled());
  EXPECT_TRUE(editor->doneButton->isEnabled());
  EXPECT_EQ(editor->dataController()->lessonContent()->name(), "Still here");
}

// --- the cells on their own -----------------------------------------------------------------------

struct Journal : EditObserver {
  std::vector<std::string> entries;
  void didEdit() override { entries.emplace_back("edited"); }
};

TEST(EditorCellsTest, EachEditingCellMarksTheModelAndCallsBackInItsOwnOrder) {
  auto journal = std::make_shared<Journal>();

  TextInputCell name;
  name.setVm(TextInputCell::Config{"", [&](const std::string& text) { journal->entries.push_back("name " + text); },
                                   true, journal});
  name.configure();
  name.textField->setText("");
  name.textFieldDidChange();
  EXPECT_EQ(journal->entries, (std::vector<std::string>{"name ", "edited"})) << "the name first, then edited";

  journal->entries.clear();
  ExamItemCell exam;
  exam.setVm(ExamItemCell::Config{
      false, "Exam", [&](bool on) { journal->entries.emplace_back(on ? "exam on" : "exam off"); }, journal});
  exam.configure();
  exam.switcher->setOn(true);
  exam.onValueChanged();
  EXPECT_EQ(journal->entries, (std::vector<std::string>{"edited", "exam on"}));

  journal->entries.clear();
  std::optional<bool> flag;
  auto item = std::make_shared<RestrictionItem>(
      "Allow Camera", [&] { return flag; },
      [&](std::optional<bool> value) {
        flag = value;
        journal->entries.emplace_back("set");
      });
  item->onUpdated = [&] { journal->entries.emplace_back("updated"); };
  RestrictionItemCell restriction;
  restriction.observer = journal;
  restriction.setVm(item);
  restriction.configure();
  EXPECT_FALSE(restriction.switcher->isOn()) << "an absent flag shows as off";
  restriction.switcher->setOn(true);
  restriction.onValueChanged();
  EXPECT_EQ(journal->entries, (std::vector<std::string>{"edited", "set", "updated"}));
  EXPECT_EQ(flag, true);

  // Without a view model the editing cells still mark the model edited, and call nothing else.
  journal->entries.clear();
  TextInputCell bareName;
  bareName.observer = journal;
  bareName.textFieldDidChange();
  ExamItemCell bareExam;
  bareExam.observer = journal;
  bareExam.onValueChanged();
  RestrictionItemCell bareRestriction;
  bareRestriction.observer = journal;
  bareRestriction.onValueChanged();
  EXPECT_EQ(journal->entries, (std::vector<std::string>(3, "edited")));
}

}  // namespace
}  // namespace brenvold::educationtest
