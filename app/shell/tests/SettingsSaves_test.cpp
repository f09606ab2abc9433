// SPDX-License-Identifier: Apache-2.0
// What the settings could not keep is told on the screen, once, and a save that failed is kept and
// written once it can be, by either end of the program alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "app/shell/tests/ProgramFixture.h"
#include "app/shell/tests/ProgramProcess.h"
#include "app/shell/tests/TerminalProcess.h"

namespace brenvold::testing {
namespace {

namespace fs = std::filesystem;

class SettingsSavesTest : public ProgramFixture {};

// A folder put in the settings file's place makes its saves fail (their rename), as a full disk
// does, without tricks of root's.
TEST_F(SettingsSavesTest, AFailedSaveIsToldOnceKeptAndWrittenOnceItCanByEitherEnd) {
  struct Run {
    const char* end;
    /// The retry writes it while the program runs; else the end does.
    bool waitForTheRetry;
  };
  std::map<std::string, std::string> left;
  for (const auto& run : {Run{"fast", false}, Run{"teardown", false}, Run{"fast", true}}) {
    const std::string name = std::string(run.end) + (run.waitForTheRetry ? "-retry" : "");
    SCOPED_TRACE(name);
    const auto home = dataHome() / name;
    const auto settings = home / "defaults" / "standard.json";
    TerminalProcess program({"--server", server->baseUrl(), "--data-home", home.string(), "--manual-clock"},
                            {std::string("BRENVOLD_EXIT=") + run.end});
    ASSERT_TRUE(program.waitForScreen("Button \"Agree\"")) << program.output();
    ASSERT_TRUE(fs::exists(settings)) << "the start saved the server";
    fs::remove(settings);
    fs::create_directories(settings / "in the way");

    program.command("tap dontShowAgain");
    const auto told = program.command("tap Agree");
    EXPECT_TRUE(printed(told, "Settings not kept \"Could not write " + settings.string() + ": Is a directory. "))
        << told;
    EXPECT_TRUE(
        printed(told, "free space in " + home.string() + " (or fix what stops the write there) before you quit"))
        << told;
    EXPECT_FALSE(printed(program.command("screen"), "Settings not kept")) << "told twice";

    fs::remove_all(settings);
    if (run.waitForTheRetry) {
      program.command("wait 10");
      EXPECT_TRUE(printed(fileText(settings), "dontShowTermsWithSha1")) << "not written again";
    }
    program.typeLine("quit");
    EXPECT_EQ(program.wait(), 0) << program.output();
    // Each run makes its own installation id.
    left[name] = std::regex_replace(fileText(settings), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"), "ID");
    EXPECT_TRUE(printed(left[name], "dontShowTermsWithSha1")) << left[name];
    EXPECT_TRUE(printed(left[name], server->baseUrl())) << left[name];
  }
  EXPECT_EQ(left["teardown"], left["fast"]);
  EXPECT_EQ(left["fast-retry"], left["fast"]);
}

// What cannot be written even at the end is told, and the program does not end as if all was kept.
TEST_F(SettingsSavesTest, WhatTheEndCannotWriteIsToldAsLost) {
  for (const std::string end : {"fast", "teardown"}) {
    SCOPED_TRACE(end);
    const auto home = dataHome() / end;
    const auto settings = home / "defaults" / "standard.json";
    TerminalProcess program({"--server", server->baseUrl(), "--data-home", home.string(), "--manual-clock"},
                            {"BRENVOLD_EXIT=" + end});
    ASSERT_TRUE(program.waitForScreen("Button \"Agree\"")) << program.output();
    fs::remove(settings);
    fs::create_directories(settings / "in the way");
    program.command("tap dontShowAgain");
    EXPECT_TRUE(printed(program.command("tap Agree"), "Settings not kept")) << program.sinceMark();
    program.mark();
    program.typeLine("quit");
    EXPECT_EQ(program.wait(), 1) << program.output();
    EXPECT_TRUE(printed(program.sinceMark(),
                        "brenvold: settings lost, not saved at the end: Could not write " + settings.string()))
        << program.sinceMark();
  }
}

// A settings file that did not read is told on the first screen, with where it went.
TEST_F(SettingsSavesTest, ACorruptSettingsFileMovedAsideIsTold) {
  fs::create_directories(dataHome() / "defaults");
  std::ofstream(dataHome() / "defaults" / "standard.json") << R"({"version":1,"values":{"a":)";
  start();
  const auto shown = out.str();
  EXPECT_TRUE(printed(shown, "Settings not kept \"The settings file " +
                                 (dataHome() / "defaults" / "standard.json").string() +
                                 " could not be read and was moved to " +
                                 (dataHome() / "defaults" / "standard.json.corrupt-").string()))
      << shown;
  EXPECT_TRUE(printed(shown, "the settings it held are not used")) << shown;
}

// What saves cut short by a killed program left is removed at the start, also for a store the run
// never opens.
TEST_F(SettingsSavesTest, TheStartRemovesWhatKilledSavesLeft) {
  const auto folder = dataHome() / "defaults";
  fs::create_directories(folder);
  for (const char* name : {".standard.json.Ab12Z9", ".group.example.files.json.zzzzzz", "notes.txt"})
    std::ofstream(folder / name) << "{";
  start();
  EXPECT_FALSE(fs::exists(folder / ".standard.json.Ab12Z9"));
  EXPECT_FALSE(fs::exists(folder / ".group.example.files.json.zzzzzz"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

}  // namespace
}  // namespace brenvold::testing
