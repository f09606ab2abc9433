// SPDX-License-Identifier: Apache-2.0
// The data home is the user's alone: what is planted in it (a link, a hard link, a FIFO, a folder
// others may write in) at any of the places the program keeps something, before the program starts
// or while it runs, neither leads it to read, change, append to or remove anything outside, nor
// holds it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "app/shell/tests/ProgramFixture.h"
#include "app/shell/tests/ProgramProcess.h"
#include "app/shell/tests/TerminalProcess.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

/// Each entry below `folder` as seen from outside: kind, text, mode and time of change.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct ::stat info {};
    ::lstat(entry.path().c_str(), &info);
    // Not the count of names: a hard link in the data home that the program replaces is one fewer.
    std::string text = "mode " + std::to_string(info.st_mode) + " mtime " + std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec);
    if (S_ISREG(info.st_mode)) text += " text " + fileText(entry.path());
    seen[entry.path().lexically_relative(folder).string()] = text;
  }
  return seen;
}

/// A place the program keeps something in: its folder below the data home ("" for the data home
/// itself) and a file the program reads, writes or removes there.
struct Place {
  const char* name;
  const char* folder;
  std::string file;
};

std::vector<Place> places() {
  const std::string captures = "tmp/brenvold-captures-" + std::to_string(::geteuid());
  return {{"settings", "defaults", "defaults/standard.json"},
          {"log", "", "brenvold.log"},
          {"tmp", "tmp", captures + "/Brenvold Image.png"},
          {"documents", "Documents", "Documents/output/Brenvold Video.mp4"},
          {"lock", "", ".lock"},
          {"cache", "Caches", "Caches/URLCache/picture"}};
}

/// What is planted at a place of the data home `home`, reaching the folder `outside` (which holds
/// the place's file as an outside file of the same path).
struct Plant {
  const char* name;
  std::function<void(const fs::path& home, const fs::path& outside, const Place& place)> plant;
  /// What is refused: the planted path, relative to the data home ("" for the data home).
  std::function<std::string(const Place& place)> refused;
};

std::vector<Plant> plants() {
  const auto own = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    return path;
  };
  return {
      {"a symbolic link",
       [own](const fs::path& home, const fs::path& outside, const Place& place) {
         // The place's folder leads outside; at the data home itself, its file does.
         if (*place.folder) {
           fs::create_directory_symlink(outside / place.folder, own(home / place.folder));
         } else {
           fs::create_symlink(outside / place.file, own(home / place.file));
         }
       },
       [](const Place& place) { return *place.folder ? std::string(place.folder) : place.file; }},
      {"a hard link",
       [own](const fs::path& home, const fs::path& outside, const Place& place) {
         fs::create_hard_link(outside / place.file, own(home / place.file));
       },
       [](const Place& place) { return place.file; }},
      {"a FIFO",
       [own](const fs::path& home, const fs::path&, const Place& place) {
         ASSERT_EQ(::mkfifo(own(home / place.file).c_str(), 0600), 0);
       },
       [](const Place& place) { return place.file; }},
      {"a folder others may write in",
       [](const fs::path& home, const fs::path&, const Place& place) {
         fs::create_directories(home / place.folder);
         fs::permissions(home / place.folder, fs::perms::all);
       },
       [](const Place& place) { return std::string(place.folder); }},
  };
}

/// Makes `outside`, which holds the file of every place (as another user's folder would).
void makeOutside(const fs::path& outside) {
  for (const auto& place : places()) {
    fs::create_directories((outside / place.file).parent_path());
    std::ofstream(outside / place.file) << R"({"version":1,"values":{"currentUrl":"http://127.0.0.1:9/phish"}})";
    fs::permissions(outside / place.file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
}

/// A start, a login, a logout and the end.
constexpr const char* kLoginAndLogout =
    "tap Agree\ntap Next\n"
    "type \"User name or e-mail\" emma.employee\\n\n"
    "type Password demo-emma-2024\\n\n"
    "menu\nexpect Label \"EMMA EMPLOYEE\"\n"
    "select 2.1\nexpect placeholder=\"https://mdm.example.com\"\n";

class DataHomePlantsTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // The organisation offers no single sign-on: the login goes by password.
    server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
    server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/devices/unbounded"));
  }
};

TEST_F(DataHomePlantsTest, WhatIsPlantedBeforeTheStartIsRefusedThenAndNothingOutsideIsTouched) {
  const auto folder = dataHome() / "process";
  const auto script = folder / "script.txt";
  fs::create_directories(folder);
  std::ofstream(script) << kLoginAndLogout;
  const auto run = [&](const fs::path& home) {
    return runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()},
                       folder / "run");
  };
  // Unplanted, the script logs in and out.
  const auto plain = run(folder / "plain");
  ASSERT_EQ(plain.status, 0) << plain.out.substr(plain.out.size() > 3000 ? plain.out.size() - 3000 : 0) << plain.err;

  for (const auto& plant : plants()) {
    for (const auto& place : places()) {
      SCOPED_TRACE(std::string(plant.name) + " at the " + place.name);
      const auto home = folder / "home";
      const auto outside = folder / "outside";
      fs::remove_all(home);
      fs::remove_all(outside);
      fs::create_directories(home);
      fs::permissions(home, fs::perms::owner_all);
      makeOutside(outside);
      plant.plant(home, outside, place);
      const auto before = snapshot(outside);

      const auto refused = run(home);
      EXPECT_TRUE(refused.exited) << "ended by signal " << refused.status;
      EXPECT_EQ(refused.status, 1) << refused.err;
      const auto planted = plant.refused(place);
      const std::string named =
          planted.empty() ? "the data home " + home.string() + ": " : (home / planted).string() + " in the data home: ";
      EXPECT_TRUE(printed(refused.err, named)) << refused.err;
      EXPECT_TRUE(printed(refused.err, "; choose another with --data-home DIR")) << refused.err;
      EXPECT_EQ(refused.out, "") << "the program started";
      EXPECT_EQ(snapshot(outside), before);
    }
  }
}

TEST_F(DataHomePlantsTest, WhatIsPlantedWhileTheProgramRunsLeadsNothingOutside) {
  // Planted after the start, before the login: the program goes on with what it can keep, and
  // keeps nothing through what was planted. The places the login and the logout use.
  const auto outside = dataHome().parent_path() / (dataHome().filename().string() + "-outside");
  for (const auto& plant : plants()) {
    for (const auto& place : places()) {
      if (std::string(place.name) != "settings" && std::string(place.name) != "cache") continue;
      SCOPED_TRACE(std::string(plant.name) + " at the " + place.name);
      fs::remove_all(outside);
      makeOutside(outside);
      const auto before = snapshot(outside);
      start();
      fs::remove_all(dataHome() / place.folder);
      plant.plant(dataHome(), outside, place);
      EXPECT_EQ(send(kLoginAndLogout), 0) << out.str().substr(out.str().size() > 3000 ? out.str().size() - 3000 : 0);
      quit();
      EXPECT_EQ(snapshot(outside), before);
      fs::remove_all(dataHome());
      fs::create_directories(dataHome());
    }
  }
  fs::remove_all(outside);
}

// The data home is held open from the start: renamed during the session and a link to another
// folder put in its place, the program goes on in the folder it opened and writes nothing through
// the link.
TEST_F(DataHomePlantsTest, ALinkSwappedInForTheDataHomeDuringTheSessionLeadsNothingThere) {
  const auto home = dataHome() / "home";
  const auto moved = dataHome() / "moved";
  const auto outside = dataHome() / "outside";
  makeOutside(outside);
  const auto before = snapshot(outside);
  TerminalProcess program({"--server", server->baseUrl(), "--data-home", home.string(), "--manual-clock"});
  ASSERT_TRUE(program.waitForScreen("Button \"Agree\"")) << program.output();
  fs::rename(home, moved);
  fs::create_directory_symlink(outside, home);
  std::istringstream script(kLoginAndLogout);
  for (std::string line; std::getline(script, line);) {
    const auto shown = program.command(line);
    EXPECT_FALSE(printed(shown, "\n! ")) << line << "\n" << shown;
  }
  ASSERT_TRUE(printed(program.output(), "EMMA EMPLOYEE")) << program.output();
  program.typeLine("quit");
  EXPECT_EQ(program.wait(), 0) << program.output();
  EXPECT_EQ(snapshot(outside), before);
  EXPECT_TRUE(fs::exists(moved / "defaults" / "standard.json"));
  EXPECT_TRUE(fs::exists(moved / "brenvold.log"));
}

}  // namespace
}  // namespace brenvold::testing
