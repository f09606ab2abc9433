// SPDX-License-Identifier: Apache-2.0
// Two teachers on one tablet: after the first logs out, the second finds nothing of hers in the
// screens, the program's memory, its defaults, keychain or the server's sessions, and her shared
// profiles show to him without their menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/education/TeacherConsole.h"
#include "app/shell/tests/TeacherJourneyFixture.h"
#include "platform/foundation/Data.h"

namespace brenvold::testing {
namespace {

/// What would show Tara's data: her name and uuid, her courses, lessons and own profiles.
const std::vector<std::string> kTarasTraces{
    "tara", "Tara", "TARA", kTaraUuid, "Maths 7a", "Biology 8b", "Fractions", "Cells", kTarasFractionsLesson};

class SecondTeacherJourneyTest : public TeacherJourneyFixture {
 protected:
  /// The text of every file the program keeps in its data folder; the defaults without the
  /// push-device uuids, which the program keeps per server and user on purpose (a user who comes
  /// back finds her registration again).
  std::vector<std::pair<std::string, std::string>> keptFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataHome())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      std::string content = text.str();
      if (entry.path().filename() == "standard.json") {
        auto json = demo::Json::parse(content, nullptr, false);
        if (json.is_object() && json.contains("values")) json["values"].erase("pushDeviceUuids");
        content = json.dump();
      }
      files.emplace_back(entry.path().string(), content);
    }
    return files;
  }
};

TEST_F(SecondTeacherJourneyTest, RickFindsNothingOfTarasAndHerProfilesOnlyToSee) {
  startTablet();
  ASSERT_EQ(sendJourney("13-second-teacher.txt"), 0) << out.str();

  // The server: Tara's session ended at her logout, and her running lesson was read no more.
  EXPECT_EQ(server->sessionUsers(), std::vector<std::string>{kRickUuid});
  const auto requests = log.lines();
  const auto logout = std::find_if(requests.begin(), requests.end(),
                                   [](const std::string& request) { return printed(request, "/auth/logout"); });
  ASSERT_NE(logout, requests.end());
  EXPECT_EQ(std::count(logout, requests.end(), "GET " + kLessonsPath + "/" + kTarasFractionsLesson), 0);

  // The screens from Rick's sign-in on, but for the owners of the profiles he may see.
  const std::string text = out.str();
  std::istringstream rick(text.substr(text.find("> tap Sign in as rick.reviewer")));
  for (std::string line; std::getline(rick, line);) {
    if (line.rfind("> ", 0) == 0 || printed(line, "#owner \"Tara Teacher\"")) continue;
    for (const auto& trace : kTarasTraces) EXPECT_FALSE(printed(line, trace)) << line;
  }
  // Every tile of hers on his list of every teacher's profiles lacks the menu.
  const std::string all = screenAfter("tap Mine");
  std::size_t hers = 0;
  for (std::size_t at = all.find("\n  Cell "); at != std::string::npos;) {
    const auto next = all.find("\n  Cell ", at + 1);
    const std::string tile = all.substr(at, next - at);
    if (printed(tile, "#owner \"Tara Teacher\"")) {
      ++hers;
      EXPECT_FALSE(printed(tile, "Button #more")) << tile;
    }
    at = next;
  }
  EXPECT_EQ(hers, 2u) << all;

  // The program's memory: Rick's teacher console, her profiles his only to see.
  const auto console = coordinator()->user()->part<TeacherConsole>();
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->session()->currentUserUuid(), kRickUuid);
  std::vector<std::string> mine;
  for (const auto& profile : console->myLessonTemplates()) mine.push_back(profile.name().value_or(""));
  EXPECT_EQ(mine, std::vector<std::string>{"Reading log"});
  for (const auto& profile : console->allLessonTemplates()) {
    if (profile.ownerUuid() == kTaraUuid) {
      EXPECT_FALSE(console->isOwnedByCurrentUser(&profile));
    }
  }
  EXPECT_TRUE(console->createdWebLinks().empty());

  // What the program keeps: no keychain item and no file holds anything of hers.
  for (const auto& item : keychain->allItems()) {
    const std::string kept =
        item.service + item.account.value_or("") + platform::stringFromData(item.data.value_or(platform::Data()));
    for (const auto& trace : kTarasTraces) EXPECT_FALSE(printed(kept, trace)) << item.service;
  }
  quit();
  const auto files = keptFiles();
  EXPECT_FALSE(files.empty());
  for (const auto& [path, content] : files) {
    for (const auto& trace : kTarasTraces) EXPECT_FALSE(printed(content, trace)) << path << ": " << trace;
  }
}

}  // namespace
}  // namespace brenvold::testing
