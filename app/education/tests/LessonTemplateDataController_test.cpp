// SPDX-License-Identifier: Apache-2.0
#include "app/education/LessonTemplateDataController.h"

#include <gtest/gtest.h>

#include <array>

#include <nlohmann/json.hpp>

#include "EducationTestSupport.h"
#include "kit/education/LessonApi.h"
#include "platform/foundation/Bundle.h"

namespace brenvold::educationtest {
namespace {

using brenvoldkit::LessonContent;
using brenvoldkit::LessonTemplate;
using platform::testing::FakeResponse;
using Json = nlohmann::json;
using SaveResult = brenvoldkit::Result<LessonTemplateDataController::ContentPtr>;

struct ValidityObserver : ChangeObserver {
  int changes = 0;
  void validityDidChange() override { ++changes; }
};

using Flags = std::array<std::optional<bool>, 7>;

Flags flags(const LessonContent& c) {
  return {c.allowCamera(),   c.allowSafari(),       c.allowAppStore(), c.allowItunes(),
          c.allowMessages(), c.allowKeyboardHelp(), c.allowAirDrop()};
}

Flags switches(const LessonTemplateDataController& model) {
  Flags out;
  const auto& items = model.restrictions()->items();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = items[i]->getter();
  return out;
}

std::vector<std::string> names(const std::vector<std::shared_ptr<AppVersionModel>>& versions) {
  std::vector<std::string> out;
  out.reserve(versions.size());
  for (const auto& v : versions) out.push_back(v->name().value_or("?"));
  return out;
}

class LessonTemplateDataControllerTest : public EducationFakeServerTest {
 protected:
  void SetUp() override {
    EducationFakeServerTest::SetUp();
    console = TeacherConsole::make(port);
  }
  SaveResult save(LessonTemplateDataController& model) {
    return await<SaveResult>([&](auto done) { model.save(done); });
  }

  std::shared_ptr<TeacherConsole> console;
};

TEST_F(LessonTemplateDataControllerTest, NameValidityIsToldOnChangesOnly) {
  for (const auto& start : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    LessonTemplate draft;
    draft.setName(start);
    auto model = LessonTemplateDataController::make(console, draft, ViewMode::create);
    auto observer = std::make_shared<ValidityObserver>();
    model->setObserver(observer);
    EXPECT_FALSE(model->isValid());
    model->setName("P");
    EXPECT_TRUE(model->isValid());
    model->setName("Po");
    EXPECT_EQ(observer->changes, 1);
    model->setName("");
    EXPECT_FALSE(model->isValid());
    model->setName(" ");  // not trimmed
    EXPECT_TRUE(model->isValid());
    EXPECT_EQ(observer->changes, 3);
    EXPECT_EQ(model->lessonContent()->name(), " ");
  }
  LessonTemplate named;
  named.setName("Maths");
  EXPECT_TRUE(LessonTemplateDataController::make(console, named, ViewMode::readOnly)->isValid());
}

TEST_F(LessonTemplateDataControllerTest, EachSwitchKeepsAbsentTrueOrFalseOfItsOwnFlag) {
  LessonTemplate opened;
  opened.setAllowSafari(true);
  opened.setAllowAppStore(false);
  auto model = LessonTemplateDataController::make(console, opened, ViewMode::edit);
  const auto& items = model->restrictions()->items();
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[5]->name,
            platform::Bundle::main().localizedString("Allow spell check, auto correction and predictive keyboard"));
  EXPECT_EQ(switches(*model),
            (Flags{std::nullopt, true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const std::optional<bool> value :
         {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
      Flags expected = flags(*model->lessonContent());
      expected[i] = value;
      items[i]->setter(value);
      EXPECT_EQ(flags(*model->lessonContent()), expected) << "switch " << i;
      EXPECT_EQ(switches(*model), expected) << "switch " << i;
    }
  }
  // The template the opener holds is a copy the model does not touch.
  EXPECT_EQ(opened.allowSafari(), true);
  EXPECT_FALSE(model->hasBeenEdited());
  model->didEdit();
  EXPECT_TRUE(model->hasBeenEdited());
}

TEST_F(LessonTemplateDataControllerTest, ListsShowWhatTheCatalogueTheConsoleAndTheSourcesKnow) {
  port->addToCatalogue(app("01"), "Timetable");
  port->addToCatalogue(app("22"), "School Website");
  server.route("GET", api("/settings/LESSON_SCHEDULE"),
               FakeResponse::json(envelope(R"([{"lessonScheduleHours":[]}])")));
  server.route("GET", api("/apps/ios/systemApps"),
               FakeResponse::json(envelope(R"([{"identifier":"NOTES","bundleId":"b.notes"},
                 {"identifier":"CLOCK","bundleId":"a.clock"},{"identifier":"MAIL","bundleId":"c.mail"},{"bundleId":"d.x"}])")));
  server.route("GET", api("/apps/baseInfo"),
               FakeResponse::json(envelope(R"([{"uuid":")" + app("24") + R"(","type":"WEBCLIP","name":"Encyclopedia",
                                                 "webClipUrl":"https://encyclopedia.example"}])")));
  auto created = std::make_shared<AppVersionModel>();
  created->setName("Made here");
  LessonTemplate content;
  content.setAppUuids({app("01"), app("99"), app("01")});
  content.setWebLinkUuids({app("22"), app("23"), app("24"), app("25")});
  content.setIosSystemApps({"MAIL", "NOTES", "UNKNOWN"});

  // Without cached system apps the list is empty, whatever the content lists.
  auto early = LessonTemplateDataController::make(console, content, ViewMode::edit);
  console = loadedConsole();
  console->createdWebLinks()[app("23")] = created;
  console->createdWebLinks()[app("25")] = nullptr;
  EXPECT_TRUE(early->systemApps()->items().empty());

  auto model = LessonTemplateDataController::make(console, content, ViewMode::edit);
  EXPECT_EQ(names(model->apps()->items()),
            (std::vector<std::string>{"Timetable", "Timetable"}));  // twice listed, twice shown
  // The cache's order (by bundle id), not the content's.
  ASSERT_EQ(model->systemApps()->items().size(), 2u);
  EXPECT_EQ(model->systemApps()->items()[0]->identifier, "NOTES");
  EXPECT_EQ(model->systemApps()->items()[1]->identifier, "MAIL");
  // Catalogue, then the links made here; the web-link source has not answered yet.
  EXPECT_EQ(names(model->weblinks()->items()), (std::vector<std::string>{"School Website", "Made here"}));
  EXPECT_FALSE(console->createdWebLinks().contains(app("25")));  // found nowhere: forgotten

  auto source = model->weblinksDataSource();
  EXPECT_EQ(model->weblinksDataSource(), source);  // made once
  pumpUntil([&] { return !source->isLoading(); });
  model->reloadWeblinks();
  EXPECT_EQ(names(model->weblinks()->items()),
            (std::vector<std::string>{"School Website", "Made here", "Encyclopedia"}));
  EXPECT_EQ(console->createdWebLinks().at(app("24"))->linkUrl(), "https://encyclopedia.example");
  EXPECT_FALSE(console->createdWebLinks().contains(app("22")));  // the catalogue's are not kept there
  // Every uuid stays in the content.
  EXPECT_EQ(model->lessonContent()->webLinkUuids().size(), 4u);

  // A picker's commit writes the content first, then rebuilds the list.
  auto systemApps = model->systemAppsDataSource();
  pumpUntil([&] { return !systemApps->isLoading(); });
  systemApps->setSearchText(std::nullopt);
  systemApps->applySearch();
  ASSERT_EQ(systemApps->items()[0].appUuid, "CLOCK");
  systemApps->toggleSelection(0);
  systemApps->commitSelection();
  EXPECT_EQ(model->lessonContent()->iosSystemApps(), (std::vector<std::string>{"CLOCK", "MAIL", "NOTES", "UNKNOWN"}));
  EXPECT_EQ(model->systemApps()->items().size(), 3u);
}

TEST_F(LessonTemplateDataControllerTest, ReadOnlyNeverSavesAndAnEditWithoutUuidSendsNothing) {
  server.route("GET", api("/settings/LESSON_SCHEDULE"),
               FakeResponse::json(envelope(R"([{"lessonScheduleHours":[]}])")));
  LessonTemplate shown;
  shown.setUuid("t-1");
  shown.setName("Shown");
  auto readOnly = LessonTemplateDataController::make(console, shown, ViewMode::readOnly);
  bool called = false;
  readOnly->save([&](auto) { called = true; });

  LessonTemplate unsaved;
  unsaved.setName("Unsaved");
  for (const auto& uuid : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    unsaved.setUuid(uuid);
    auto edited = LessonTemplateDataController::make(console, unsaved, ViewMode::edit);
    auto result = save(*edited);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), brenvoldkit::ApiError::Kind::updateWithoutUuid);
  }
  // A request sent after them has been answered; none of them reached the server.
  await<std::optional<brenvoldkit::LessonScheduleSettings>>(
      [&](auto done) { console->loadLessonScheduleSettings(done); });
  EXPECT_FALSE(called);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.path.find("/education/"), std::string::npos) << request.method << " " << request.path;
  }
}

// --- saving against the demo server --------------------------------------------------------------

class LessonContentSavingTest : public EducationDemoTest {
 protected:
  void SetUp() override {
    EducationDemoTest::SetUp();
    console = TeacherConsole::make(port);
  }
  SaveResult save(LessonTemplateDataController& model) {
    return await<SaveResult>([&](auto done) { model.save(done); });
  }
  demo::Json storedTemplate(const std::string& uuid) {
    for (const auto& t : state("lessonTemplates")) {
      if (t["uuid"] == uuid) return t;
    }
    return nullptr;
  }

  std::shared_ptr<TeacherConsole> console;
};

TEST_F(LessonContentSavingTest, TemplateIsCreatedThenEditedWithExactlyItsFields) {
  auto model = LessonTemplateDataController::make(console, LessonTemplate(), ViewMode::create);
  model->setName("Poetry");
  model->lessonContent()->setType(brenvoldkit::LessonType::exam);
  model->lessonContent()->setAppUuids({app("12")});
  model->lessonContent()->setIosSystemApps({"NOTES"});
  model->restrictions()->items()[1]->setter(true);   // Safari
  model->restrictions()->items()[4]->setter(false);  // Messages
  auto created = save(*model);
  ASSERT_TRUE(created);
  const auto* saved = dynamic_cast<const LessonTemplate*>(model->lessonContent().get());
  ASSERT_NE(saved, nullptr);
  ASSERT_TRUE(saved->uuid());  // the content is the stored one now
  demo::Json stored = storedTemplate(*saved->uuid());
  for (const char* serverSide : {"uuid", "ownerUuid", "owner", "organizationUuid", "creationDate", "createdBy",
                                 "modificationDate", "modifiedBy"}) {
    EXPECT_TRUE(stored.contains(serverSide)) << serverSide;
    stored.erase(serverSide);
  }
  EXPECT_EQ(Json::parse(stored.dump()), Json::parse(R"({"name":"Poetry","appUuids":[")" + app("12") +
                                                    R"("],"iosSystemApps":["NOTES"],"webLinkUuids":[],"type":"EXAM",
                                                    "allowSafari":true,"allowMessages":false})"));

  // Edited in another model and saved to its uuid.
  auto edit = LessonTemplateDataController::make(console, *saved, ViewMode::edit);
  edit->setName("Poetry and songs");
  edit->restrictions()->items()[1]->setter(std::nullopt);
  ASSERT_TRUE(save(*edit));
  EXPECT_EQ(storedTemplate(*saved->uuid())["name"], "Poetry and songs");
  EXPECT_FALSE(storedTemplate(*saved->uuid()).contains("allowSafari"));
  // The switches follow the saved content.
  edit->restrictions()->items()[6]->setter(true);
  EXPECT_EQ(edit->lessonContent()->allowAirDrop(), true);
}

TEST_F(LessonContentSavingTest, RunningLessonIsEditedAsACopyAndOutsideTheTimetableIsTold) {
  auto lesson = await<brenvoldkit::Result<std::shared_ptr<brenvoldkit::Lesson>>>(
      [](auto done) { brenvoldkit::LessonApi::get(kFractionsLesson, done); });
  ASSERT_TRUE(lesson);
  auto opened = lesson.value();
  auto model = LessonTemplateDataController::make(console, opened, ViewMode::edit);
  auto edited = std::dynamic_pointer_cast<brenvoldkit::Lesson>(model->lessonContent());
  ASSERT_TRUE(edited);
  EXPECT_NE(edited.get(), opened.get());
  EXPECT_EQ(edited->students(), opened->students()) << "every field of the lesson, not only its content";
  EXPECT_EQ(edited->status(), opened->status());
  model->restrictions()->items()[0]->setter(true);
  model->setName("Fractions, edited");
  EXPECT_EQ(opened->allowCamera(), false) << "the opener's lesson changes only by a save";
  EXPECT_EQ(opened->name(), "Fractions");

  // The school day ends at 15:35 UTC; an end at 18:00 UTC is outside it.
  demo->inspect(demo::testing::keepSchoolDayOnly);
  const std::int64_t today =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock->wallNow().time_since_epoch()).count() / 86400000 *
      86400000;
  edited->setDesiredEndTime(today + 18 * 3600000);
  auto refused = save(*model);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(isLessonOutsideTimetable(refused.error()));
  EXPECT_EQ(model->lessonContent().get(), edited.get());  // nothing replaced
  EXPECT_EQ(state("lessons")[0]["name"], "Fractions");

  edited->setDesiredEndTime(today + 9 * 3600000);
  auto saved = save(*model);
  ASSERT_TRUE(saved);
  EXPECT_NE(model->lessonContent().get(), edited.get());  // the stored lesson from now on
  EXPECT_EQ(model->lessonContent()->name(), "Fractions, edited");
  EXPECT_EQ(state("lessons")[0]["name"], "Fractions, edited");
  EXPECT_EQ(state("lessons")[0]["allowCamera"], true);
  EXPECT_EQ(opened->name(), "Fractions") << "the opener takes the saved lesson from the editor's close";
}

}  // namespace
}  // namespace brenvold::educationtest
