// SPDX-License-Identifier: Apache-2.0
// The lesson profiles through the program against the demo server: the list with its toggles and
// search, the tile menu, the content editor and the app picker with the web-link form.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/shell/tests/ProgramFixture.h"

namespace brenvold::testing {
namespace {

using Json = demo::Json;

// The path and the uuids below are those of the demo server's own data. The tests use them to
// count requests in its log, to look up records and to aim a failure at a single profile.
const std::string kTemplates = "/brenvold/api/v1/education/lesson/templates";
const std::string kMathsPractice = "16000000-0000-4000-8000-000000000001";
const std::string kResearch = "16000000-0000-4000-8000-000000000002";
const std::string kVocabularyTest = "16000000-0000-4000-8000-000000000003";
const std::string kReadingLog = "16000000-0000-4000-8000-000000000004";
// An app, not a profile: the one Maths practice already contains when the picker test opens it.
const std::string kMathPuzzles = "0e000000-0000-4000-8000-000000000014";

/// One tile of the profiles grid as the screen shows it.
struct Tile {
  std::string name;
  std::string owner;
  bool menu = false;
  bool exam = false;
  // Compares every field, so whole grids can be checked at once, order included.
  friend bool operator==(const Tile&, const Tile&) = default;
};

// Lets a failed comparison print the tiles in words; gtest would otherwise show a type it cannot
// print as raw bytes.
std::ostream& operator<<(std::ostream& out, const Tile& tile) {
  return out << "{" << tile.name << ", " << tile.owner << (tile.menu ? ", menu" : "") << (tile.exam ? ", exam" : "")
             << "}";
}

// Returns the quoted text that follows the marker, or an empty string if no quote comes right
// after it. For `Label #owner "Tara Teacher"` and "#owner", the 2 skips the space and the opening
// quote. The end is the last quote of the line, so a name that contains quotes stays whole.
std::string quotedAfter(const std::string& line, const std::string& marker) {
  const auto at = line.find(marker + " \"");
  if (at == std::string::npos) return {};
  const auto start = at + marker.size() + 2;
  return line.substr(start, line.rfind('"') - start);
}

/// The tiles of the profiles grid in the screen's lowest layer.
std::vector<Tile> tiles(const std::string& screen) {
  std::vector<Tile> found;
  // Cuts the text off where a presented layer begins. Without such a layer find() gives npos, and
  // substr() then keeps the whole screen.
  std::istringstream lines(screen.substr(0, screen.find("== presented")));
  bool inGrid = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("CollectionView #lessonProfiles", 0) == 0) {
      inGrid = true;
      continue;
    }
    if (!inGrid) continue;
    // The grid's content is indented, so an empty line or one that starts in the first column is
    // where the grid ends.
    if (line.empty() || line[0] != ' ') break;
    // A cell line indented by two spaces opens a new tile, and the lines nested under it fill in
    // the last tile. This relies on the cell line coming before its labels, since back() needs an
    // element.
    if (line.rfind("  Cell ", 0) == 0)
      found.emplace_back();
    else if (line.find("#profileName") != std::string::npos)
      found.back().name = quotedAfter(line, "#profileName");
    else if (line.find("#owner") != std::string::npos)
      found.back().owner = quotedAfter(line, "#owner");
    else if (line.find("Button #more") != std::string::npos)
      found.back().menu = true;
    else if (line.find("#examBadge") != std::string::npos)
      found.back().exam = true;
  }
  return found;
}

/// The names of the rows on the app picker on top.
std::vector<std::string> pickerRows(const std::string& screen) {
  std::vector<std::string> names;
  // Takes the last picker in the text and drops everything before it, so #appName lines printed
  // above the picker are not counted.
  const auto picker = screen.rfind("CollectionView #appChoices");
  if (picker == std::string::npos) return names;
  std::istringstream lines(screen.substr(picker));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("#appName") != std::string::npos) names.push_back(quotedAfter(line, "#appName"));
  }
  return names;
}

class ProfilesProgramTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    keepDeviceUnenrolled();
  }

  /// tara.teacher signed in on a tablet, on the teacher screen.
  void startAsTeacher() {
    // Points the app store lookup at the demo server, so it is answered locally.
    start({"--device", "tablet", "--app-store-lookup", server->baseUrl() + "/demo/appstore/lookup"});
    ASSERT_EQ(send("tap Agree\n"
                   "tap Next\n"
                   "tap Login with School account\n"
                   "tap Sign in as tara.teacher\n"
                   // Her lesson in preparation opens the classroom: leaving it shows the teacher screen.
                   "tap Exit\n"),
              0)
        << out.str();
  }

  /// The screen after the last command.
  std::string screen() const {
    const std::string text = out.str();
    // Each command is echoed on a line that starts with "> ", so the last such line marks where
    // the newest screen begins.
    const auto at = text.rfind("\n> ");
    // The search starts one past the match, because the match itself begins with a line break.
    // Starting at the match would find that break and leave the echoed command in the result.
    return text.substr(text.find('\n', at + 1) + 1);
  }

  // Copies the record while the callback runs, so the result stays usable whatever happens to the
  // server's data later. A missing record gives a null Json, which the tests check with is_null().
  Json record(const char* collection, const std::string& uuid) {
    Json found;
    server->inspect([&](demo::DemoData& data) {
      if (const Json* entry = data.find(collection, uuid)) found = *entry;
    });
    return found;
  }
  /// The first record of the collection whose field has that value.
  Json recordWhere(const char* collection, const char* field, const std::string& value) {
    Json found;
    server->inspect([&](demo::DemoData& data) {
      for (const auto& entry : data[collection]) {
        // The null check keeps the first match when several records share the value. A record that
        // lacks the field counts as having an empty one.
        if (entry.value(field, "") == value && found.is_null()) found = entry;
      }
    });
    return found;
  }
};

TEST_F(ProfilesProgramTest, ListShowsOwnAndOthersProfilesThroughTheTogglesAndTheSearch) {
  startAsTeacher();
  const Tile maths{"Maths practice", "Tara Teacher", true, false};
  const Tile research{"Research", "Tara Teacher", true, false};
  const Tile vocabulary{"Vocabulary test", "Tara Teacher", true, true};
  const Tile reading{"Reading log", "Rick Reviewer", false, false};

  // The starting state: "Mine" is on and "Exam" is off, so neither Rick's profile nor the
  // vocabulary test appears.
  EXPECT_EQ(tiles(screen()), (std::vector<Tile>{maths, research})) << screen();
  EXPECT_TRUE(printed(screen(), "Button \"Mine\" selected")) << screen();
  ASSERT_EQ(send("tap Exam #1\n"), 0) << out.str();
  EXPECT_EQ(tiles(screen()), std::vector<Tile>{vocabulary}) << "the teacher's own exams";
  ASSERT_EQ(send("tap Mine\n"), 0) << out.str();
  // Nothing changes here because Rick's one profile is no exam; the next step is where his profile
  // appears.
  EXPECT_EQ(tiles(screen()), std::vector<Tile>{vocabulary}) << "every owner's exams";
  ASSERT_EQ(send("tap Exam #1\n"), 0) << out.str();
  EXPECT_EQ(tiles(screen()), (std::vector<Tile>{maths, reading, research})) << "every owner's other profiles";
  EXPECT_FALSE(printed(screen(), "noProfiles")) << screen();

  // The search text is a pattern: plain words, an expression, white space ignored, an invalid one.
  const std::vector<std::pair<std::string, std::vector<Tile>>> searches{
      {"MATHS", {maths}},     {"re", {reading, research}},   {"^r.*g$", {reading}},
      {"maths practice", {}}, {"maths\\ practice", {maths}}, {"(", {}},
  };
  for (const auto& [text, expected] : searches) {
    // Both toggles are off by now, so each pattern runs over the same three profiles. "re" finds
    // Reading log and Research, while "^r.*g$" drops Research for its last letter.
    ASSERT_EQ(send("type profileSearch " + text + "\n"), 0) << out.str();
    EXPECT_EQ(tiles(screen()), expected) << text;
    // An empty search result is an empty grid, not the empty state of a list without profiles.
    EXPECT_FALSE(printed(screen(), "noProfiles")) << text;
  }
  EXPECT_EQ(send("type profileSearch \n"), 0);
  EXPECT_EQ(tiles(screen()).size(), 3u);
  EXPECT_EQ(log.count("GET " + kTemplates), 1u) << "the list reads only what the teacher screen loaded";
}

TEST_F(ProfilesProgramTest, TileMenuEditsTheProfileReadAgainAndDeletesOnlyAfterAsking) {
  startAsTeacher();
  // Changed on the server after the list was loaded: Edit reads the profile again.
  server->inspect(
      [](demo::DemoData& data) { (*data.find("lessonTemplates", kMathsPractice))["name"] = "Maths drill"; });
  ASSERT_EQ(send("tap more #1\n"), 0) << out.str();
  EXPECT_TRUE(printed(screen(), "== presented popover\nTableView\n  Cell 1.1 \"Edit\"\n  Cell 1.2 \"Delete\""))
      << screen();
  ASSERT_EQ(send("select 1\n"), 0) << out.str();
  EXPECT_EQ(log.count("GET " + kTemplates + "/" + kMathsPractice), 1u);
  EXPECT_TRUE(printed(screen(), "NavigationBar [\"Cancel\"] \"Edit lesson profile\" [\"Done\"]")) << screen();
  // The list was loaded with the old name, so the new one can only come from the second read.
  EXPECT_TRUE(printed(screen(), "TextField #Name \"Maths drill\"")) << screen();
  ASSERT_EQ(send("tap Cancel\n"), 0) << out.str();
  EXPECT_EQ(tiles(screen()).front().name, "Maths drill") << "the console keeps what it read";

  // Delete asks first; the cancel action deletes nothing.
  ASSERT_EQ(send("tap Exam #1\ntap more\nselect 2\n"), 0) << out.str();
  // Exams on and "Mine" still on leaves the vocabulary test as the single tile, so "tap more"
  // needs no number.
  EXPECT_TRUE(printed(screen(), "Delete lesson profile?")) << screen();
  ASSERT_EQ(send("alert Cancel\n"), 0) << out.str();
  EXPECT_EQ(log.count("DELETE " + kTemplates + "/" + kVocabularyTest), 0u);
  // Taken just before the deletion, so the check below measures the one extra load and does not
  // depend on how many came earlier.
  const auto loadsBefore = log.count("GET " + kTemplates);
  ASSERT_EQ(send("tap more\nselect 2\nalert Delete\n"), 0) << out.str();
  EXPECT_EQ(log.count("DELETE " + kTemplates + "/" + kVocabularyTest), 1u);
  EXPECT_TRUE(record("lessonTemplates", kVocabularyTest).is_null());
  EXPECT_EQ(log.count("GET " + kTemplates), loadsBefore + 1) << "the list reloads";
  // Her last exam is gone and no search text is set, so this time the empty state does appear,
  // unlike after a search without a result.
  EXPECT_TRUE(tiles(screen()).empty());
  EXPECT_TRUE(printed(screen(), "View #noProfiles\n  Label \"No lesson profiles\"\n  Button #addFirstProfile"))
      << screen();

  // A deletion the server refuses is told; the profile stays.
  server->addFault(*demo::FaultRule::parse("status=500@DELETE " + kTemplates + "/" + kResearch));
  // Switches exams off again and narrows the grid to Research, so there is one menu button to tap.
  ASSERT_EQ(send("tap Exam #1\ntype profileSearch Research\ntap more\nselect 2\nalert Delete\n"), 0) << out.str();
  EXPECT_TRUE(printed(screen(), "Failed to delete lesson profile")) << screen();
  ASSERT_EQ(send("alert OK\n"), 0) << out.str();
  // Checked on the server as well as on the screen: the record has to survive there, and the tile
  // has to stay.
  EXPECT_FALSE(record("lessonTemplates", kResearch).is_null());
  EXPECT_EQ(tiles(screen()), (std::vector<Tile>{{"Research", "Tara Teacher", true, false}}));

  // Another teacher's profile offers neither.
  ASSERT_EQ(send("tap Mine\ntype profileSearch Reading\n"), 0) << out.str();
  EXPECT_EQ(tiles(screen()), (std::vector<Tile>{{"Reading log", "Rick Reviewer", false, false}}));
  EXPECT_NE(send("tap more\n"), 0) << "no menu button on screen";
}

TEST_F(ProfilesProgramTest, EditorCreatesAndEditsProfilesWithExactlyTheChosenContent) {
  startAsTeacher();
  ASSERT_EQ(send("tap addTemplate\n"), 0) << out.str();
  // "Done" is disabled while the new profile has no name, and the check after typing one finds it
  // enabled.
  EXPECT_TRUE(printed(screen(), "NavigationBar [\"Cancel\"] \"New lesson profile\" [\"Done\" disabled]")) << screen();
  for (const char* addRow : {"Button #showAddAppScreen \"Add apps\"", "Button #showAddSystemAppScreen \"Add apps\"",
                             "Button #showAddWeblinkScreen \"Add websites\""}) {
    EXPECT_TRUE(printed(screen(), addRow)) << addRow << " in\n" << screen();
  }
  EXPECT_FALSE(printed(screen(), "#examBanner"));
  // Nearby sharing is tapped twice, on and off again, so that it ends as a chosen false. The
  // record below tells that apart from the switches left alone, which stay absent or null.
  ASSERT_EQ(
      send(
          "type Name Algebra\ntap Exam lesson\ntap Allow camera\ntap Allow nearby sharing\ntap Allow nearby sharing\n"),
      0)
      << out.str();
  EXPECT_TRUE(printed(screen(), "[\"Done\"]")) << screen();
  EXPECT_TRUE(printed(screen(), "View #examBanner\n  Label \"Exam lesson\"")) << screen();

  // Each picker is narrowed to one search before row 1 is chosen, so the choice does not depend on
  // the order of the full catalogue.
  ASSERT_EQ(send("tap showAddAppScreen\ntype appSearch canteen\nselect 1\nback\n"
                 "tap showAddSystemAppScreen\ntype appSearch clock\nselect 1\nback\n"
                 "tap showAddWeblinkScreen\ntype appSearch weather\nselect 1\nback\n"),
            0)
      << out.str();
  for (const char* row :
       {"Label #appName \"Canteen Menu\"", "Label #appName \"Clock\"", "Label #linkName \"Weather\""}) {
    EXPECT_TRUE(printed(screen(), row)) << row << " in\n" << screen();
  }
  ASSERT_EQ(send("tap Done\n"), 0) << out.str();
  EXPECT_EQ(log.count("POST " + kTemplates), 1u);

  // The server gives the new profile its uuid, so the record is looked up by name.
  const Json created = recordWhere("lessonTemplates", "name", "Algebra");
  ASSERT_FALSE(created.is_null());
  EXPECT_EQ(created["type"], "EXAM");
  EXPECT_EQ(created["ownerUuid"], "0b000000-0000-4000-8000-000000000003");
  // Whole arrays are compared here and below, so an extra or a repeated entry fails the test as
  // well as a missing one.
  EXPECT_EQ(created["appUuids"], Json::array({recordWhere("apps", "defaultName", "Canteen Menu")["uuid"]}));
  EXPECT_EQ(created["iosSystemApps"], Json::array({"CLOCK"}));
  EXPECT_EQ(created["webLinkUuids"], Json::array({recordWhere("apps", "defaultName", "Weather")["uuid"]}));
  EXPECT_EQ(created["allowCamera"], true);
  EXPECT_EQ(created["allowAirDrop"], false);
  for (const char* untouched : {"allowSafari", "allowAppStore", "allowItunes", "allowMessages", "allowKeyboardHelp"}) {
    EXPECT_TRUE(!created.contains(untouched) || created[untouched].is_null()) << untouched;
  }
  // The new profile is an exam, so the toggle has to be on for its tile to show.
  ASSERT_EQ(send("tap Exam #1\n"), 0) << out.str();
  EXPECT_EQ(tiles(screen()).front(), (Tile{"Algebra", "Tara Teacher", true, true})) << "the list reloaded";

  // Edit and save: the name and a switch; the rest as it was.
  ASSERT_EQ(send("tap Exam #1\ntype profileSearch Research\ntap more\nselect 1\n"), 0) << out.str();
  // Typing replaces the field's text: the saved name is "Research project", not the old name with
  // the new one after it.
  ASSERT_EQ(send("type Name Research project\ntap Allow messages\ntap Done\n"), 0) << out.str();
  EXPECT_EQ(log.count("PUT " + kTemplates + "/" + kResearch), 1u);
  const Json edited = record("lessonTemplates", kResearch);
  EXPECT_EQ(edited["name"], "Research project");
  EXPECT_EQ(edited["allowMessages"], true);
  // Neither the links nor the system app was touched in the editor; saving must send them back
  // unchanged along with the new name.
  EXPECT_EQ(edited["webLinkUuids"].size(), 2u);
  EXPECT_EQ(edited["iosSystemApps"], Json::array({"FILES"}));
}

TEST_F(ProfilesProgramTest, AProfileNamedByTheServerReachesTheScreenAsText) {
  // Terminal controls, a C1 control and marks that reorder the text around them.
  server->inspect([](demo::DemoData& data) {
    // Set before the teacher signs in, so the first load already carries it. Printed raw, ESC [2J
    // would clear a terminal, U+009B is the single-character form of ESC [, and U+202E turns the
    // direction of the text after it.
    data.find("lessonTemplates", kMathsPractice)->at("name") =
        "N\u202e"
        "AME\u001b[2J\u009b"
        "31m\u2066x\u2069";
  });
  startAsTeacher();
  EXPECT_TRUE(printed(screen(), "Label #profileName \"N\\u202eAME\\u001b[2J\\u009b31m\\u2066x\\u2069\"")) << screen();
  // Opened, its name is the editor's field and the sheet's way out; the menu waits for the sheet.
  ASSERT_EQ(send("tap more #1\nselect 1\n"), 0) << out.str();
  // The command is refused with 1 because the sheet is in front, and the refusal quotes the
  // sheet's title.
  EXPECT_EQ(send("menu\n"), 1);
  EXPECT_TRUE(printed(screen(), "! \"Edit lesson profile\" is in front: close it first, then open the menu\n"))
      << screen();
  // Nothing the program printed holds a control character but the line break.
  const std::string text = out.str();
  // These characters take several bytes in UTF-8, so they are searched for as strings; the byte
  // check below would miss them.
  for (const std::string raw : {"\u202e", "\u2066", "\u2069", "\u009b"}) EXPECT_EQ(text.find(raw), std::string::npos);
  const auto control = std::find_if(text.begin(), text.end(), [](char c) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, and every
    // accented letter or emoji would count as a control character.
    return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
  });
  // On failure, shows 300 characters starting up to 200 before the find. The min() keeps that
  // start from falling before the beginning of the text.
  EXPECT_EQ(control, text.end()) << text.substr(
      static_cast<std::size_t>(control - text.begin()) - std::min<std::ptrdiff_t>(control - text.begin(), 200), 300);
}

TEST_F(ProfilesProgramTest, PickerKeepsChoicesAcrossSearchesAndCreatesWebLinks) {
  startAsTeacher();
  ASSERT_EQ(send("tap more #1\nselect 1\ntap showAddAppScreen\n"), 0) << out.str();
  // Kept as a copy, because screen() follows the last command and the refused tap below replaces
  // it.
  const std::string apps = screen();
  // Only the web links' picker adds: the apps' one shows no Add, and nothing to tap.
  EXPECT_TRUE(printed(apps, "NavigationBar < \"Edit lesson profile\" \"Apps\"\n")) << apps;
  EXPECT_EQ(send("tap Add\n"), 1);
  EXPECT_TRUE(printed(screen(), "! nothing titled Add")) << out.str();
  EXPECT_TRUE(printed(apps, "Label #appName \"Vocabulary Cards\"\n    Label #appKind \"20 licences\"")) << apps;
  // Math Puzzles is ticked from the start because the profile already contains it, and it is
  // offered although it has no licences left.
  EXPECT_TRUE(printed(apps,
                      "Label #appName \"Math Puzzles\"\n    Label #appKind \"0 licences\"\n"
                      "    ImageView #checkBox \"cb_active\""))
      << apps;
  EXPECT_TRUE(printed(apps, "Label #appName \"Drawing Pad\"\n    Label #appKind \"Public app\"")) << apps;

  // A choice made under one search stays through the next.
  ASSERT_EQ(send("type appSearch canteen\nselect 1\ntype appSearch m\n"), 0) << out.str();
  EXPECT_GT(pickerRows(screen()).size(), 2u) << "one character does not filter";
  ASSERT_EQ(send("type appSearch ma\n"), 0) << out.str();
  // "ma" is long enough to filter, and the tick the profile came with is still there under it.
  EXPECT_TRUE(printed(screen(),
                      "Label #appName \"Math Puzzles\"\n    Label #appKind \"0 licences\"\n"
                      "    ImageView #checkBox \"cb_active\""))
      << screen();
  ASSERT_EQ(send("type appSearch canteen\n"), 0) << out.str();
  // Back under the first search, Canteen Menu is still ticked, although two other searches came
  // between.
  EXPECT_TRUE(printed(screen(),
                      "Label #appName \"Canteen Menu\"\n    Label #appKind \"Native app\"\n"
                      "    ImageView #checkBox \"cb_active\""))
      << screen();
  ASSERT_EQ(send("back\n"), 0) << out.str();
  // Going back hands the editor the whole choice, the old app and the new one, and not just the
  // rows the last search showed.
  EXPECT_TRUE(printed(screen(), "Label #appName \"Math Puzzles\"")) << screen();
  EXPECT_TRUE(printed(screen(), "Label #appName \"Canteen Menu\"")) << screen();

  // A new web link: only an absolute http or https address is sent.
  ASSERT_EQ(send("tap showAddWeblinkScreen\n"), 0) << out.str();
  EXPECT_TRUE(printed(screen(), "NavigationBar < \"Edit lesson profile\" \"Websites\" [\"Add\"]\n")) << screen();
  ASSERT_EQ(send("tap addWeblink\ntype Name Week one sheet\n"), 0) << out.str();
  for (const char* refused :
       {"ftp://files.example/week1", "homework.example/week1", "https://", "javascript:alert(1)"}) {
    // The four addresses fail in different ways: another scheme, no scheme, no host, and a scheme
    // that is not a web address. The commands themselves succeed, so the refusal has to be read
    // from the label.
    ASSERT_EQ(send(std::string("type URL ") + refused + "\ntap Done\n"), 0) << out.str();
    EXPECT_TRUE(printed(screen(), "Label #urlProblem \"Enter a web address that starts with http:// or https://\""))
        << refused << "\n"
        << screen();
  }
  // Checked after all four attempts, so not one of them reached the server.
  EXPECT_EQ(log.count("POST /brenvold/api/v1/apps"), 0u);
  // The name typed earlier is still in the form, so the address is all that has to be corrected.
  ASSERT_EQ(send("type URL https://homework.example/week1\ntap Done\ntype appSearch week\n"), 0) << out.str();
  EXPECT_EQ(log.count("POST /brenvold/api/v1/apps"), 1u);
  const Json link = recordWhere("apps", "defaultName", "Week one sheet");
  ASSERT_FALSE(link.is_null()) << "in the catalogue on the server";
  EXPECT_EQ(link["type"], "WEBCLIP");
  EXPECT_EQ(link["fullScreen"], false);
  EXPECT_EQ(link["versions"][0]["link"], "https://homework.example/week1");
  EXPECT_TRUE(printed(screen(),
                      "Label #appName \"Week one sheet\"\n    Label #appKind \"https://homework.example/week1\"\n"
                      "    ImageView #checkBox \"cb_default\""))
      << "offered, not yet chosen:\n"
      << screen();
  ASSERT_EQ(send("select 1\nback\ntap Done\n"), 0) << out.str();

  const Json saved = record("lessonTemplates", kMathsPractice);
  // Compared as sets, since the order in which the profile stores its apps is not part of what is
  // tested.
  EXPECT_EQ(std::set<std::string>(saved["appUuids"].begin(), saved["appUuids"].end()),
            (std::set<std::string>{kMathPuzzles, recordWhere("apps", "defaultName", "Canteen Menu")["uuid"]}));
  // The first uuid is the link the profile had before; adding a new one must not push it out.
  EXPECT_EQ(std::set<std::string>(saved["webLinkUuids"].begin(), saved["webLinkUuids"].end()),
            (std::set<std::string>{"0e000000-0000-4000-8000-000000000029", link["uuid"]}));
}

TEST_F(ProfilesProgramTest, AProfilesSystemAppsShowForTheTeacherWhoSignsInAgain) {
  startAsTeacher();
  // Opens the profile, expects its name and the system app, and cancels, so nothing is saved and
  // the same commands can run a second time.
  const std::string calculatorInMathsPractice =
      "tap more #1\nselect 1\nexpect TextField #Name \"Maths practice\"\nexpect Label #appName \"Calculator\"\ntap "
      "Cancel\n";
  // Run once in the first session, so a failure further down can be put down to signing in again.
  ASSERT_EQ(send(calculatorInMathsPractice), 0) << out.str();
  // She logs out and in again in the same program (her lesson in preparation went when she left it).
  ASSERT_EQ(send("menu\ntap Logout\ntap Next\ntap Login with School account\ntap Sign in as tara.teacher\n"
                 "expect NavigationBar [\"Menu\"] \"Prepare lesson\"\n"),
            0)
      << out.str();
  // Profiles store system apps as identifiers such as "CLOCK", so showing "Calculator" as a title
  // takes the system app data, which has to be there in the second session too.
  EXPECT_EQ(send(calculatorInMathsPractice), 0) << out.str();
}

}  // namespace
}  // namespace brenvold::testing
