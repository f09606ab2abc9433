// SPDX-License-Identifier: Apache-2.0
#include "app/education/TeacherConsole.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "EducationTestSupport.h"
#include "kit/education/LessonTemplateApi.h"
#include "platform/testing/HeapPeak.h"
#include "platform/ui/NavigationController.h"

namespace brenvold::educationtest {
namespace {

using brenvoldkit::LessonTemplate;
using platform::testing::FakeResponse;
using Json = nlohmann::json;

// Drives TeacherConsole through loading, creating, acting and forgetting, first against a demo
// server with its own data, then against a fake server whose routes the tests set. The console's
// calls are asynchronous: await turns a completion into a return value, and the main run loop is
// drained where a callback outside that completion is checked. Templates are loaded before tests
// look at owners or ownership lists, since the load fills both the template list and the owner
// cache. The fixture's port supplies the signed-in user's uuid, and routing the same path again
// changes what the next request gets.
std::vector<std::string> names(const std::vector<LessonTemplate>& templates) {
  std::vector<std::string> out;
  out.reserve(templates.size());
  // The placeholder keeps a nameless template in the list, so its place in the sort order can be
  // checked.
  for (const auto& t : templates) out.push_back(t.name().value_or("<none>"));
  return out;
}

std::vector<std::string> ownerNames(const std::vector<LessonTemplate>& templates) {
  std::vector<std::string> out;
  out.reserve(templates.size());
  // "-" stands for no owner record and "?" for a record without a name, so a failed expectation
  // shows which of the two is missing.
  for (const auto& t : templates) out.push_back(t.owner() ? t.owner()->name.value_or("?") : "-");
  return out;
}

// Sets the owner's uuid but no owner record, so an owner seen on a template built here must have
// been put there by the console.
LessonTemplate lessonTemplate(std::optional<std::string> uuid, std::optional<std::string> name,
                              std::optional<std::string> owner) {
  LessonTemplate t;
  t.setUuid(std::move(uuid));
  t.setName(std::move(name));
  t.setOwnerUuid(std::move(owner));
  return t;
}

// --- against the demo server -------------------------------------------------------------------

using TeacherConsoleDemoTest = EducationDemoTest;

TEST_F(TeacherConsoleDemoTest, TemplatesComeSortedByNameWithTheirOwners) {
  // The schedule and the system apps are already stored when this returns; the dereferences below
  // depend on that.
  auto console = loadedConsole();
  EXPECT_EQ(console->storedLessonScheduleSettings()->lessonScheduleHours.size(), 10u);  // the day around the clock
  ASSERT_EQ(console->iosSystemAppCache()->size(), 5u);
  // The lookup's artwork is the system app's icon.
  EXPECT_EQ(console->iosSystemAppCache()->at("com.example.system.clock")->iconUrl,
            demo->baseUrl() + "/brenvold/api/v1/resources/0d000000-0000-4000-8000-000000000003/content");

  bool indicatorStopped = false;
  await<bool>(
      [&](auto done) { console->reloadLessonTemplates([&] { indicatorStopped = true; }, [done] { done(true); }); });
  // await waits for the second callback alone. The indicator's callback is separate, so the loop
  // is drained before its flag is read.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(indicatorStopped);
  const auto& all = console->allLessonTemplates();
  EXPECT_EQ(names(all), (std::vector<std::string>{"Maths practice", "Reading log", "Research", "Vocabulary test"}));
  EXPECT_EQ(ownerNames(all),
            (std::vector<std::string>{"Tara Teacher", "Rick Reviewer", "Tara Teacher", "Tara Teacher"}));
  // Four templates but two owners: Tara's three share one cache entry.
  EXPECT_EQ(console->ownerCache().size(), 2u);
  EXPECT_EQ(names(console->myLessonTemplates()),
            (std::vector<std::string>{"Maths practice", "Research", "Vocabulary test"}));
  // In name order index 0 is "Maths practice", Tara's, and index 1 is "Reading log", Rick's.
  EXPECT_TRUE(console->isOwnedByCurrentUser(&all[0]));
  EXPECT_FALSE(console->isOwnedByCurrentUser(&all[1]));
}

TEST_F(TeacherConsoleDemoTest, LessonIsCreatedFromATemplateAndRunThroughItsActions) {
  auto console = loadedConsole();
  // The lesson below is made from index 0 of the sorted list, so the templates must be loaded
  // first.
  await<bool>([&](auto done) { console->reloadLessonTemplates({}, [done] { done(true); }); });
  brenvoldkit::Course maths;
  maths.uuid = kMaths7a;
  maths.name = "Maths 7a";
  auto created = await<brenvoldkit::Result<TeacherConsole::LessonPtr>>(
      [&](auto done) { console->createLesson(console->allLessonTemplates()[0], maths, done); });
  ASSERT_TRUE(created);
  const auto lesson = created.value();
  // The name is the template's name, an en dash between spaces, and the course's name.
  EXPECT_EQ(lesson->name(), "Maths practice \u2013 Maths 7a");
  EXPECT_EQ(lesson->templateUuid(), kMathsPractice);
  EXPECT_EQ(lesson->status(), brenvoldkit::LessonStatus::preparation);
  EXPECT_EQ(lesson->students().size(), 3u);  // the course's students, from the server
  // The console sends none of the template's content (see the body below); the server fills it in.
  EXPECT_EQ(lesson->appUuids(), std::vector<std::string>{app("14")});

  using brenvoldkit::LessonAction;
  using brenvoldkit::LessonActionType;
  // Gives the lesson as it stands after the action, or null when the action failed. Each later
  // step passes on the lesson the step before returned.
  auto act = [&](LessonActionType type, const brenvoldkit::Lesson& on) {
    return await<TeacherConsole::LessonPtr>(
        [&](auto done) { console->performLessonAction(LessonAction(type), on, done); });
  };
  const auto started = act(LessonActionType::start, *lesson);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status(), brenvoldkit::LessonStatus::active);
  EXPECT_EQ(started->students().begin()->second, brenvoldkit::StudentStatus::active);
  const auto stopped = act(LessonActionType::stop, *started);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->status(), brenvoldkit::LessonStatus::finished);
  // The server refuses a start of a finished lesson: the completion gets nothing.
  EXPECT_EQ(act(LessonActionType::start, *stopped), nullptr);
  // Reads the server's own record rather than the console's copy: the refused start left the
  // lesson finished.
  EXPECT_EQ(state("lessons").back()["status"], "FINISHED");
}

TEST_F(TeacherConsoleDemoTest, TheUserWhoLeftIsForgottenAndTheNextUsersConsoleSeesOnlyTheirOwn) {
  auto console = loadedConsole();
  await<bool>([&](auto done) { console->reloadLessonTemplates({}, [done] { done(true); }); });
  // Loading fills neither the web links nor the navigation controller, so both are set by hand;
  // otherwise finding them empty later would prove nothing.
  console->createdWebLinks()[app("23")] = std::make_shared<AppVersionModel>();
  auto navigation = std::make_shared<platform::ui::NavigationController>();
  console->setStoredActiveLessonNavController(navigation);
  // Guards the check after leaving: a list that had never been filled would pass it too.
  ASSERT_FALSE(console->allLessonTemplates().empty());

  userLeaves(*console);
  EXPECT_FALSE(console->storedLessonScheduleSettings());
  EXPECT_FALSE(console->iosSystemAppCache());
  EXPECT_TRUE(console->allLessonTemplates().empty());
  EXPECT_TRUE(console->ownerCache().empty());
  EXPECT_TRUE(console->createdWebLinks().empty());
  EXPECT_EQ(console->storedActiveLessonNavController(), nullptr);
  port->userUuid.reset();
  // With no user uuid the question still has an answer, an empty list.
  EXPECT_TRUE(console->myLessonTemplates().empty());

  // rick.reviewer signs in on the same process: his session has a console of its own, and hers
  // loads nothing of his.
  login("rick.reviewer", "demo-rick-2024");
  // A new port object instead of a new uuid in the old one, because the first console was made
  // with the old one and must not turn into Rick's.
  port = std::make_shared<FakeSessionPort>();
  port->userUuid = kRick;
  auto ricks = loadedConsole();
  await<bool>([&](auto done) { ricks->reloadLessonTemplates({}, [done] { done(true); }); });
  EXPECT_EQ(names(ricks->myLessonTemplates()), (std::vector<std::string>{"Reading log"}));
  EXPECT_EQ(await<std::optional<brenvoldkit::LessonScheduleSettings>>(
                [&](auto done) { console->loadLessonScheduleSettings(done); }),
            std::nullopt);
  // The reload still calls its completion after the user has left; without that call this await
  // would have nothing to return.
  await<bool>([&](auto done) { console->reloadLessonTemplates({}, [done] { done(true); }); });
  EXPECT_TRUE(console->allLessonTemplates().empty());
  EXPECT_FALSE(console->storedLessonScheduleSettings());
}

// --- against a fake server -----------------------------------------------------------------------

class TeacherConsoleTest : public EducationFakeServerTest {
 protected:
  // Takes the JSON array that goes into the envelope, so "[]" is a successful answer with no
  // schedule, unlike a 500.
  void routeSchedule(const std::string& results) {
    server.route("GET", api("/settings/LESSON_SCHEDULE"), FakeResponse::json(envelope(results)));
  }
  void routeTemplates(const std::string& results) {
    server.route("GET", api("/education/lesson/templates"), FakeResponse::json(envelope(results)));
  }
  void routeOwners(const std::string& results) {
    server.route("POST", api("/usergroup"), FakeResponse::json(envelope(results)));
  }
  // Returns when the reload's completion has run, which says nothing about success. The flag is
  // reached through a pointer, so it must outlive the callback, and a caller who checks it drains
  // the run loop first.
  bool reloadTemplates(std::shared_ptr<TeacherConsole>& console, bool* indicatorStopped = nullptr) {
    return await<bool>([&](auto done) {
      console->reloadLessonTemplates(
          [indicatorStopped] {
            if (indicatorStopped) *indicatorStopped = true;
          },
          [done] { done(true); });
    });
  }

  static constexpr const char* kSchedule =
      R"([{"uuid":"s1","lessonScheduleHours":[{"name":"1","startTime":"08:00","endTime":"08:45"}]}])";
  // Records carry the three content lists, which every template has.
  static constexpr const char* kTemplates =
      R"([{"uuid":"t-b","name":"Biology","ownerUuid":"u-2","owner":{"uuid":"u-2","name":"from the template"},
           "appUuids":[],"iosSystemApps":[],"webLinkUuids":[]},
          {"uuid":"t-a","name":"Algebra","ownerUuid":"u-1","appUuids":[],"iosSystemApps":[],"webLinkUuids":[]},
          {"uuid":"t-n","ownerUuid":"u-3","appUuids":[],"iosSystemApps":[],"webLinkUuids":[]},
          {"uuid":"t-x","name":"Art","appUuids":[],"iosSystemApps":[],"webLinkUuids":[]}])";
};

// Five records go in and three apps come out: the two with b.notes share a key, and the one
// without a bundle id has nothing to be stored under.
TEST_F(TeacherConsoleTest, SchoolDataIsTheScheduleAndTheSystemAppsWithOneIconLookup) {
  routeSchedule(kSchedule);
  server.route("GET", api("/apps/ios/systemApps"), FakeResponse::json(envelope(R"([
                 {"identifier":"CLOCK","bundleId":"b.clock","iconUrl":"old-clock"},
                 {"identifier":"NOTES","bundleId":"b.notes","iconUrl":"old-notes"},
                 {"identifier":"NOTES2","bundleId":"b.notes","iconUrl":"old-notes-2"},
                 {"identifier":"MAIL","bundleId":"b.mail","iconUrl":"old-mail"},
                 {"identifier":"NONE"}])")));
  // The answer mixes the cases: b.clock with artwork, b.mail without, b.notes left out, and
  // b.other, which nobody asked for and which must not enter the cache.
  server.route("GET", "/lookup", FakeResponse::json(R"({"results":[{"bundleId":"b.clock","artworkUrl100":"new-clock"},
                                                 {"bundleId":"b.mail"},{"bundleId":"b.other","artworkUrl100":"x"}]})"));
  auto console = loadedConsole();

  const auto& apps = *console->iosSystemAppCache();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps.at("b.clock")->iconUrl, "new-clock");
  EXPECT_EQ(apps.at("b.notes")->identifier, "NOTES2");  // the later one of a bundle id stays
  // The lookup says nothing about b.notes, so it keeps the icon its record came with. Being left
  // out of the answer differs from being answered without artwork, as b.mail is below.
  EXPECT_EQ(apps.at("b.notes")->iconUrl, "old-notes-2");
  EXPECT_EQ(apps.at("b.mail")->iconUrl, std::nullopt);  // no artwork clears the icon
  const auto lookups = received("GET", "/lookup");
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].query, "bundleId=b.clock,b.notes,b.notes,b.mail");  // duplicates asked twice
  EXPECT_EQ(received("GET", api("/settings/LESSON_SCHEDULE")).size(), 1u);
}

TEST_F(TeacherConsoleTest, ScheduleIsKeptUntilTheUserLeavesAndNothingIsStoredOrSentAfter) {
  routeSchedule("[]");
  auto console = TeacherConsole::make(port);
  console->loadSchoolData();
  // loadSchoolData is given no completion here, so the test pumps until its request has reached
  // the server before it asks for the schedule itself.
  pumpUntil([&] { return received("GET", api("/settings/LESSON_SCHEDULE")).size() == 1; });
  // An empty answer keeps it absent, so the teacher screen asks again.
  EXPECT_EQ(await<std::optional<brenvoldkit::LessonScheduleSettings>>(
                [&](auto done) { console->loadLessonScheduleSettings(done); }),
            std::nullopt);
  EXPECT_FALSE(console->storedLessonScheduleSettings());

  routeSchedule(kSchedule);
  EXPECT_TRUE(await<std::optional<brenvoldkit::LessonScheduleSettings>>(
      [&](auto done) { console->loadLessonScheduleSettings(done); }));
  EXPECT_EQ(console->storedLessonScheduleSettings()->uuid, "s1");
  // A failure keeps what was stored.
  server.route("GET", api("/settings/LESSON_SCHEDULE"), FakeResponse::json("{}", 500));
  // The completion gets nothing although s1 is still stored, so an empty result must not be read
  // as an empty store.
  EXPECT_EQ(await<std::optional<brenvoldkit::LessonScheduleSettings>>(
                [&](auto done) { console->loadLessonScheduleSettings(done); }),
            std::nullopt);
  EXPECT_EQ(console->storedLessonScheduleSettings()->uuid, "s1");

  // A load under way when the user leaves: its answer is dropped.
  routeSchedule(kSchedule);
  routeTemplates(kTemplates);
  routeOwners("[]");
  // The outer optional tells whether the completion ran, the inner one what it was given. With a
  // single optional, a dropped answer would look the same as a completion that never came.
  std::optional<std::optional<brenvoldkit::LessonScheduleSettings>> late;
  bool templatesDone = false;
  console->loadLessonScheduleSettings([&](auto settings) { late = settings; });
  console->reloadLessonTemplates({}, [&] { templatesDone = true; });
  // Nothing is awaited between starting the two loads and this call, so the user leaves with both
  // still open.
  userLeaves(*console);
  EXPECT_FALSE(console->storedLessonScheduleSettings());
  // Dropping an answer must not drop the completion: both callbacks have to run before the stores
  // are checked.
  pumpUntil([&] { return late.has_value() && templatesDone; });
  EXPECT_EQ(*late, std::nullopt);
  EXPECT_FALSE(console->storedLessonScheduleSettings());
  EXPECT_TRUE(console->allLessonTemplates().empty());

  // Asked afterwards, it sends nothing and every completion gets its failure value.
  server.clearRequests();
  console->loadSchoolData();
  EXPECT_EQ(await<std::optional<brenvoldkit::LessonScheduleSettings>>(
                [&](auto done) { console->loadLessonScheduleSettings(done); }),
            std::nullopt);
  // The failure value here is an empty map, not an absent one.
  EXPECT_TRUE(await<TeacherConsole::SystemAppMap>([&](auto done) { console->loadIosSystemApps(done); }).empty());
  // The reload hands over no result, so true says just that its completion ran.
  EXPECT_TRUE(await<bool>([&](auto done) { console->reloadLessonTemplates({}, [done] { done(true); }); }));
  brenvoldkit::Course course;
  // The course and the lesson below get uuids so that the refusal comes from the user having left
  // and not from the check for a missing uuid.
  course.uuid = "c-1";
  EXPECT_FALSE(await<brenvoldkit::Result<TeacherConsole::LessonPtr>>(
      [&](auto done) { console->createLesson(lessonTemplate("t-a", "Algebra", "u-1"), course, done); }));
  brenvoldkit::Lesson lesson;
  lesson.setUuid("l-1");
  EXPECT_EQ(await<TeacherConsole::LessonPtr>([&](auto done) {
              console->performLessonAction(brenvoldkit::LessonAction(brenvoldkit::LessonActionType::start), lesson,
                                           done);
            }),
            nullptr);
  // loadSchoolData above reported nothing back, so the loop is drained to let a request it might
  // have queued show up before the list is checked.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(console->storedLessonScheduleSettings());
}

TEST_F(TeacherConsoleTest, OwnersComeFromTheOwnerLookupOnly) {
  routeTemplates(kTemplates);
  // The answer leaves out u-2, Biology's owner, and holds a record without uuid, which can be
  // matched to no template.
  routeOwners(R"([{"uuid":"u-1","name":"Una"},{"uuid":"u-3","name":"Ute"},{"name":"no uuid"}])");
  auto console = TeacherConsole::make(port);
  bool indicatorStopped = false;
  reloadTemplates(console, &indicatorStopped);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(indicatorStopped);
  // Sorted by name, no name first; an owner missing from the answer is none, even one the record
  // carried; a template without owner uuid keeps what it carried.
  EXPECT_EQ(names(console->allLessonTemplates()), (std::vector<std::string>{"<none>", "Algebra", "Art", "Biology"}));
  // Read against the names above: the nameless template has u-3, Algebra has u-1, Art names no
  // owner, and Biology's u-2 was not answered, so the record it carried is gone.
  EXPECT_EQ(ownerNames(console->allLessonTemplates()), (std::vector<std::string>{"Ute", "Una", "-", "-"}));
  const auto asked = received("POST", api("/usergroup"));
  ASSERT_EQ(asked.size(), 1u);
  // One request asks for the owners together. The templates arrive as u-2, u-1, u-3 but the body
  // lists them in uuid order, and JSON arrays compare in order, so this order is part of the
  // check. Art adds nothing, having no owner uuid.
  EXPECT_EQ(Json::parse(asked[0].body), Json::parse(R"({"values":["u-1","u-2","u-3"]})"));

  // A failed owner lookup gives no owners at all.
  server.route("POST", api("/usergroup"), FakeResponse::json("{}", 500));
  server.route("GET", api("/education/lesson/templates"),
               FakeResponse::json(envelope(R"([{"uuid":"t-c","name":"Chemistry","ownerUuid":"u-9",
                                                              "appUuids":[],"iosSystemApps":[],"webLinkUuids":[]}])")));
  reloadTemplates(console);
  // The template itself is stored all the same; a failed owner lookup costs it the owner, not its
  // place in the list.
  EXPECT_EQ(ownerNames(console->allLessonTemplates()), (std::vector<std::string>{"-"}));

  // A failed template load changes nothing; the indicator stops, as the screen tells the failure.
  server.route("GET", api("/education/lesson/templates"), FakeResponse::json("{}", 503));
  // Still true from the first reload, so it has to be cleared for the next check to mean
  // something.
  indicatorStopped = false;
  reloadTemplates(console, &indicatorStopped);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(indicatorStopped);
  // The list from the reload before stays, though that one had lost its owners.
  EXPECT_EQ(names(console->allLessonTemplates()), (std::vector<std::string>{"Chemistry"}));
}

TEST_F(TeacherConsoleTest, EveryAnsweredOwnerIsCachedAndALaterRefreshFindsItWithoutAsking) {
  routeTemplates(kTemplates);
  // No template in the list names u-8, yet it is answered; the point is that the cache takes it
  // anyway, while the record without uuid is left out.
  routeOwners(R"([{"uuid":"u-8","name":"Also answered"},{"uuid":"u-1","name":"Una"},{"name":"No uuid"}])");
  auto console = TeacherConsole::make(port);
  reloadTemplates(console);
  platform::RunLoop::main().runUntilIdle();
  std::vector<std::string> cached;
  for (const auto& [uuid, user] : console->ownerCache()) cached.push_back(uuid);
  // The cache's iteration order is no part of the check, so the keys are sorted before they are
  // compared.
  std::sort(cached.begin(), cached.end());
  EXPECT_EQ(cached, (std::vector<std::string>{"u-1", "u-8"}));
  EXPECT_EQ(ownerNames(console->allLessonTemplates()), (std::vector<std::string>{"-", "Una", "-", "-"}));

  // A template that now names that user as its owner takes it from the cache: the lookup would fail.
  server.route("POST", api("/usergroup"), FakeResponse::json("{}", 503));
  const auto refreshed = await<std::optional<LessonTemplate>>(
      [&](auto done) { console->refreshLessonTemplate(lessonTemplate("t-b", "Biology", "u-8"), done); });
  // A result at all shows the cache was used: an owner that cannot be found makes the refresh give
  // nothing.
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->owner()->name, "Also answered");
}

// The templates of one owner share the owner's record: 200 of them with an owner whose name is
// 1 MB take a few copies of the name while they are read and stored, not one per template, and
// each still names its owner.
TEST_F(TeacherConsoleTest, TemplatesOfOneOwnerShareTheOwnersRecord) {
  // Without a heap count there is no peak to compare, so the test is skipped rather than passed.
  if (!platform::testing::HeapPeak().peak()) GTEST_SKIP() << "this build cannot count the heap";
  const std::string name(std::size_t{1} << 20, 'T');
  // Hides the fixture's JSON string of the same name; in this test it is the number of templates.
  constexpr int kTemplates = 200;
  std::string templates = "[";
  for (int i = 0; i < kTemplates; ++i) {
    templates += std::string(i ? "," : "") + R"({"uuid":"t-)" + std::to_string(i) +
                 R"(","name":"n","ownerUuid":"u-1","appUuids":[],"iosSystemApps":[],"webLinkUuids":[]})";
  }
  routeTemplates(templates + "]");
  routeOwners(R"([{"uuid":"u-1","name":")" + name + R"("}])");
  auto console = TeacherConsole::make(port);
  std::optional<std::size_t> peak;
  {
    // Made after the large answers have been built and limited to this block, so the measurement
    // is about the reload and the callbacks it leaves in the loop.
    const platform::testing::HeapPeak heap;
    reloadTemplates(console);
    platform::RunLoop::main().runUntilIdle();
    peak = heap.peak();
  }
  ASSERT_TRUE(peak);
  // The limit is 6 x 1,048,576 = 6,291,456 bytes, while one name per template would come to 200 x
  // 1,048,576, about 210 million. That gap leaves room for the passing copies made while parsing.
  EXPECT_LT(*peak, 6 * name.size()) << "a copy of the owner per template takes " << kTemplates << " of them";
  const auto& all = console->allLessonTemplates();
  ASSERT_EQ(all.size(), std::size_t{kTemplates});
  // A low peak could also come from owners that were lost, so every template is checked for the
  // full name.
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [&](const LessonTemplate& t) {
    return t.owner() && t.owner()->uuid == "u-1" && t.owner()->name == name;
  }));
}

TEST_F(TeacherConsoleTest, RefreshedTemplateTakesItsPlaceOrNothingIsStored) {
  routeTemplates(kTemplates);
  routeOwners(R"([{"uuid":"u-1","name":"Una"},{"uuid":"u-2","name":"Udo"}])");
  auto console = TeacherConsole::make(port);
  reloadTemplates(console);
  // Takes a Result, so that an error and a template can both be passed in, as a load of a single
  // template would hand them over.
  auto refresh = [&](brenvoldkit::Result<LessonTemplate> result) {
    return await<std::optional<LessonTemplate>>(
        [&](auto done) { console->refreshLessonTemplate(std::move(result), done); });
  };
  const auto before = names(console->allLessonTemplates());

  // Nothing stored, and the completion gets nothing.
  EXPECT_FALSE(refresh(brenvoldkit::ApiError::noResultReceived()));
  // A refresh replaces a stored template and never adds one: t-unknown is not in the list,
  // although its owner u-1 is cached.
  EXPECT_FALSE(refresh(lessonTemplate("t-unknown", "Zoology", "u-1")));
  // t-a is in the list but comes without an owner uuid, so no owner can be found for it. The
  // changed name would show in the comparison below if it were stored.
  EXPECT_FALSE(refresh(lessonTemplate("t-a", "Algebra 2", std::nullopt)));
  server.route("POST", api("/usergroup"), FakeResponse::json(envelope("[]")));
  // u-new is not cached and the lookup now answers with an empty list. That request succeeds, but
  // an owner who is not found counts as a failure too.
  EXPECT_FALSE(refresh(lessonTemplate("t-a", "Algebra 2", "u-new")));
  EXPECT_EQ(names(console->allLessonTemplates()), before);

  // The same name keeps the place; a new name moves it in name order.
  auto same = refresh(lessonTemplate("t-b", "Biology", "u-1"));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->owner()->name, "Una");  // from the owner cache, without asking
  EXPECT_EQ(names(console->allLessonTemplates()), before);
  server.route("POST", api("/usergroup"), FakeResponse::json(envelope(R"([{"uuid":"u-7","name":"Vera"}])")));
  auto renamed = refresh(lessonTemplate("t-b", "Aardvarks", "u-7"));
  ASSERT_TRUE(renamed);
  // Biology was last, at index 3. As "Aardvarks" it moves to index 1, behind the nameless template
  // and before Algebra.
  EXPECT_EQ(names(console->allLessonTemplates()), (std::vector<std::string>{"<none>", "Aardvarks", "Algebra", "Art"}));
  EXPECT_EQ(console->allLessonTemplates()[1].owner()->name, "Vera");
  // An owner looked up for a single refresh goes into the cache as well, so the next template of
  // u-7 can use it.
  EXPECT_EQ(console->ownerCache().at("u-7")->name, "Vera");
}

TEST_F(TeacherConsoleTest, LessonBodyCarriesTheTwoUuidsAndNothingElseOfTheTemplate) {
  server.route("POST", api("/education/lessons"),
               FakeResponse::json(envelope(R"([{"uuid":"l-1","name":"Algebra – 7b","status":"PREPARATION",
                                                "appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"students":{},
                                                "studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]}])")));
  auto console = TeacherConsole::make(port);
  LessonTemplate algebra = lessonTemplate("t-a", "Algebra", "u-1");
  // These three are set so that their absence from the body below says something; a bare template
  // would pass even if its content were copied.
  algebra.setAppUuids({app("12")});
  algebra.setAllowSafari(true);
  algebra.setDescription("Equations");
  brenvoldkit::Course course;
  course.uuid = "c-7b";
  course.name = "7b";
  auto created = await<brenvoldkit::Result<TeacherConsole::LessonPtr>>(
      [&](auto done) { console->createLesson(algebra, course, done); });
  ASSERT_TRUE(created);
  EXPECT_EQ(created.value()->uuid(), "l-1");
  const auto sent = received("POST", api("/education/lessons"));
  ASSERT_EQ(sent.size(), 1u);
  // The whole object is compared, so an extra key such as the description fails the test just as a
  // missing one does. The app list is empty although the template has an app.
  EXPECT_EQ(Json::parse(sent[0].body), Json::parse(R"({
      "name":"Algebra – 7b","templateUuid":"t-a","courseUuid":"c-7b","status":"PREPARATION","type":"REGULAR",
      "allowCamera":true,"appUuids":[],"iosSystemApps":[],"webLinkUuids":[],"students":{},
      "studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]})"));

  // Names may be absent; uuids may not.
  brenvoldkit::Course unnamed;
  unnamed.uuid = "c-x";
  ASSERT_TRUE(await<brenvoldkit::Result<TeacherConsole::LessonPtr>>(
      [&](auto done) { console->createLesson(lessonTemplate("t-z", std::nullopt, std::nullopt), unnamed, done); }));
  // Both names are missing and count as empty text, which leaves the dash with its two spaces.
  EXPECT_EQ(Json::parse(received("POST", api("/education/lessons")).back().body)["name"], " \u2013 ");
  // Three pairs that lack a uuid: the template's is absent, the template's is empty, and the
  // course's is absent. An empty uuid is treated like none.
  for (const auto& [t, c] :
       {std::pair{lessonTemplate(std::nullopt, "A", "u"), course}, std::pair{lessonTemplate("", "A", "u"), course},
        std::pair{algebra, brenvoldkit::Course{}}}) {
    auto failed =
        await<brenvoldkit::Result<TeacherConsole::LessonPtr>>([&](auto done) { console->createLesson(t, c, done); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), brenvoldkit::ApiError::Kind::updateWithoutUuid);
  }
  // The two are the lessons for 7b and for the unnamed course; the three refused pairs reached no
  // server.
  EXPECT_EQ(received("POST", api("/education/lessons")).size(), 2u);
}

TEST_F(TeacherConsoleTest, ActionIsFollowedByReadingTheLessonAndEveryFailureCompletes) {
  server.route("POST", api("/education/lessons/l-1/actions"),
               FakeResponse::json(envelope(R"([{"actionType":"START"}])")));
  server.route("GET", api("/education/lessons/l-1"),
               FakeResponse::json(envelope(R"([{"uuid":"l-1","status":"ACTIVE","appUuids":[],"iosSystemApps":[],
                 "webLinkUuids":[],"students":{},"studentInformation":{},"missingLicenses":{},"generalLessonProblems":[]}])")));
  auto console = TeacherConsole::make(port);
  brenvoldkit::Lesson lesson;
  lesson.setUuid("l-1");
  auto act = [&](const brenvoldkit::Lesson& on) {
    return await<TeacherConsole::LessonPtr>([&](auto done) {
      console->performLessonAction(brenvoldkit::LessonAction(brenvoldkit::LessonActionType::start), on, done);
    });
  };
  auto read = act(lesson);
  ASSERT_TRUE(read);
  // The answer to the action has no status, so "active" can only have come from the GET that
  // follows it.
  EXPECT_EQ(read->status(), brenvoldkit::LessonStatus::active);
  const auto actions = received("POST", api("/education/lessons/l-1/actions"));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(Json::parse(actions[0].body), Json::parse(R"({"actionType":"START"})"));

  server.route("GET", api("/education/lessons/l-1"), FakeResponse::json("{}", 404));
  // Null therefore does not mean the action had no effect: the server may have started the lesson
  // already.
  EXPECT_EQ(act(lesson), nullptr);  // the action went through, the reading failed
  server.route("POST", api("/education/lessons/l-1/actions"), FakeResponse::json("{}", 400));
  EXPECT_EQ(act(lesson), nullptr);
  brenvoldkit::Lesson unsaved;
  EXPECT_EQ(act(unsaved), nullptr);
  // An absent uuid and an empty one are tried separately, since a check for absence alone would
  // let the empty one through.
  unsaved.setUuid("");
  EXPECT_EQ(act(unsaved), nullptr);
  // Nothing was sent for the lessons without uuid.
  EXPECT_EQ(received("POST", api("/education/lessons/l-1/actions")).size(), 3u);
  // An empty uuid put into the path would leave two slashes in a row, so that address is checked
  // as well; the count above would miss it.
  EXPECT_EQ(received("POST", api("/education/lessons//actions")).size(), 0u);
}

TEST_F(TeacherConsoleTest, OwnershipNeedsTheSignedInUsersUuid) {
  auto console = TeacherConsole::make(port);
  const auto mine = lessonTemplate("t1", "A", "me");
  const auto theirs = lessonTemplate("t2", "B", "other");
  // Matters most together with no signed-in user: two absent uuids compare equal, yet the template
  // must not count as owned.
  const auto nobodys = lessonTemplate("t3", "C", std::nullopt);
  const struct {
    std::optional<std::string> user;
    const LessonTemplate* lessonTemplate;
    bool owned;
  } cases[] = {
      {"me", &mine, true},          {"me", &theirs, false},          {"me", &nobodys, false},
      {std::nullopt, &mine, false}, {std::nullopt, &nobodys, false}, {"me", nullptr, false},
  };
  for (const auto& c : cases) {
    // The user changes under the same console, so ownership has to follow the port's present uuid
    // and not one remembered from when the console was made.
    port->userUuid = c.user;
    EXPECT_EQ(console->isOwnedByCurrentUser(c.lessonTemplate), c.owned)
        << c.user.value_or("<no user>") << " / " << (c.lessonTemplate ? *c.lessonTemplate->name() : "<no template>");
  }
}

}  // namespace
}  // namespace brenvold::educationtest
