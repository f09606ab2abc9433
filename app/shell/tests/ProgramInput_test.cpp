// SPDX-License-Identifier: Apache-2.0
// What the program takes in is bounded (command lines, push payloads), and the program `brenvold`
// itself, started as its own process on a script, runs to its end and exits cleanly.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/files/Share.h"
#include "app/session/AppSettings.h"
#include "app/session/BrenvoldKeychainManager.h"
#include "app/shell/DataHome.h"
#include "app/shell/tests/EmployeeJourneyFixture.h"
#include "app/shell/tests/ProgramProcess.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/TimeZone.h"
#include "platform/security/SecretServiceKeychain.h"
#include "platform/ui/InputDriver.h"

namespace brenvold::testing {
namespace {

using ProgramInputTest = ProgramFixture;

TEST_F(ProgramInputTest, CommandLineBeyondTheLimitIsRefusedAndSkipped) {
  start();
  const std::string overlong = "type Server " + std::string(platform::ui::InputDriver::kMaxCommandLine, 'x');
  EXPECT_EQ(send("tap Agree\n" + overlong + "\nexpect placeholder=\"https://mdm.example.com\"\n"), 1) << out.str();
  const std::string text = out.str();
  EXPECT_TRUE(printed(text, "! command line longer than 65536 bytes: skipped\n")) << text.substr(text.size() - 2000);
  EXPECT_FALSE(printed(text, "xxxxxxxx")) << "the line was run or echoed";
  EXPECT_TRUE(printed(text, "> expect placeholder=")) << "the next line was not read";
}

TEST_F(ProgramInputTest, PushPayloadsDeeperThanTheJsonLimitAreRefused) {
  start();
  const auto nested = [](std::size_t depth) {
    return "push {\"aps\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  const struct {
    std::size_t depth;
    const char* refusal;
  } cases[] = {
      {256, nullptr},
      {257, "! push needs a JSON object nested at most 256 deep"},
      {30'000, "! push needs a JSON object nested at most 256 deep"},
      // Longer than a command line may be.
      {500'000, "! command line longer than 65536 bytes: skipped"},
  };
  for (const auto& c : cases) {
    out.str("");
    send(nested(c.depth) + "\n");
    if (c.refusal)
      EXPECT_TRUE(printed(out.str(), c.refusal)) << c.depth << ": " << out.str().substr(0, 300);
    else
      EXPECT_FALSE(printed(out.str(), "\n! ")) << c.depth << ": " << out.str().substr(0, 300);
  }
}

TEST_F(ProgramInputTest, TimeSetsTheManualClockToAnHourOfTodayAndRefusesWhatIsNoTime) {
  platform::TimeZone::setCurrentForTesting(platform::TimeZone::named("Europe/Berlin"));
  struct ZoneReset {
    ~ZoneReset() { platform::TimeZone::setCurrentForTesting(std::nullopt); }
  } zoneReset;
  start();
  auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::RunLoop::main().clock());
  ASSERT_TRUE(clock);
  const platform::Calendar berlin;
  using Unit = platform::CalendarUnit;
  const auto today = berlin.dateComponents({Unit::year, Unit::month, Unit::day}, clock->wallNow());
  const auto monotonic = clock->now();
  ASSERT_EQ(send("time 09:30\n"), 0) << out.str();
  EXPECT_EQ(berlin.dateComponents({Unit::year, Unit::month, Unit::day, Unit::hour, Unit::minute, Unit::second},
                                  clock->wallNow()),
            (platform::DateComponents{today.year, today.month, today.day, 9, 30, 0}));
  EXPECT_EQ(clock->now(), monotonic) << "no timer falls due by it";
  for (const char* wrong : {"9:30", "24:00", "12:60", "ab:cd", "09:30:00", "-1:30", ""}) {
    out.str("");
    EXPECT_EQ(send(std::string("time ") + wrong + "\n"), 1) << wrong;
    EXPECT_TRUE(printed(out.str(), "! time needs HH:MM, from 00:00 to 23:59")) << wrong << ": " << out.str();
  }
}

TEST_F(ProgramInputTest, ADeviceTokenHandedOverBeforeTheLoginIsRegisteredWithIt) {
  start();
  EXPECT_EQ(send("token 5ec\ntoken xyzw\ntoken\n"), 3) << "hex digits, two per byte";
  // Over the data-collection notice, before any login.
  ASSERT_EQ(send("token 5EC73E704B1D2A9F\n"), 0) << out.str();
  ASSERT_EQ(send("tap Agree\ntap Next\ntap Login with School account\ntap Sign in as rick.reviewer\n"), 0) << out.str();
  bool registered = false;
  server->inspect([&](demo::DemoData& data) { registered = printed(data["pushDevices"].dump(), "5ec73e704b1d2a9f"); });
  EXPECT_TRUE(registered) << "the token reached the server";
}

TEST_F(ProgramInputTest, TheProgramRunsAJourneyToItsEndAndExitsCleanly) {
  // As scripts/run.sh runs it: the organisation offers no single sign-on.
  server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
  const auto folder = dataHome() / "process";
  const auto run = runBrenvold(
      {"--server", server->baseUrl(), "--data-home", (folder / "home").string(), "--device", "tablet", "--script",
       (std::filesystem::path(BRENVOLD_SOURCE_DIR) / "scripts/journeys/01-tablet-compliance.txt").string()},
      folder);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err;
  EXPECT_EQ(run.status, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0) << run.err;
  EXPECT_TRUE(printed(run.out, "Label \"Compliant\""))
      << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
  EXPECT_FALSE(printed(run.err, "Sanitizer")) << run.err;
}

TEST_F(ProgramInputTest, AScriptOfEndlessZeroBytesEndsWithAnErrorInBoundedMemory) {
  const auto folder = dataHome() / "process";
  const auto runOn = [&](const std::string& script) {
    return runBrenvold({"--server", server->baseUrl(), "--data-home", (folder / "home").string(), "--script", script},
                       folder);
  };
  const auto empty = runOn("/dev/null");
  ASSERT_EQ(empty.status, 0) << empty.err;
  const auto run = runOn("/dev/zero");
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err.substr(0, 4000);
  EXPECT_EQ(run.status, 1) << run.err.substr(0, 4000);
  EXPECT_TRUE(printed(run.out, "! the input is not text (it holds a NUL byte): stopped")) << run.out.substr(0, 4000);
  // The reading stops at the first NUL and never holds more than a line (64 KiB): the program takes
  // what it takes on an empty script, give or take the few megabytes one start differs from another.
  ASSERT_GT(empty.peakRssKb, 0);
  EXPECT_LT(run.peakRssKb, empty.peakRssKb + 32 * 1024) << "on an empty script: " << empty.peakRssKb << " kB";
}

TEST_F(ProgramInputTest, AFolderGivenAsScriptIsAnError) {
  const auto folder = dataHome() / "process";
  const auto run = runBrenvold({"--data-home", (folder / "home").string(), "--script", folder.string()}, folder);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(printed(run.err, "brenvold: cannot read " + folder.string() + ": it is a folder, not a script"))
      << run.err;
}

TEST_F(ProgramInputTest, ASecondProgramOnADataHomeInUseSaysSoAndStops) {
  const auto folder = dataHome() / "process";
  const auto home = folder / "home";
  std::string note;
  auto held = DataHome::open(home, &note);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DataHome>>(held)) << std::get<std::string>(held);
  const auto script = folder / "script.txt";
  std::ofstream(script) << "screen\n";

  const auto refused =
      runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()}, folder);
  EXPECT_TRUE(refused.exited) << "ended by signal " << refused.status;
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(printed(refused.err, "the data home " + home.string() + " is in use by another brenvold program"))
      << refused.err;
  EXPECT_EQ(refused.out, "") << "the second program started";

  // Once the first program ended, the next one runs.
  held = std::string();
  const auto next =
      runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()}, folder);
  EXPECT_EQ(next.status, 0) << next.err;
}

TEST_F(ProgramInputTest, TheDataHomeIsTheOwnersAlone) {
  namespace fs = std::filesystem;
  const auto folder = dataHome() / "process";
  const auto home = folder / "home";
  // Found open to others: a settings folder and a file in it.
  fs::create_directories(home / "defaults");
  std::ofstream(home / "defaults" / "notes.txt") << "x";
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::permissions(home / "defaults", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(home / "defaults" / "notes.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const auto script = folder / "script.txt";
  std::ofstream(script) << "tap Agree\ntap Next\n";

  const auto run =
      runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()}, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(
      printed(run.err, "the data home " + home.string() + " was open to other users: made owner-only (3 entries)"))
      << run.err;
  // What was found and what the program made: folders 0700, files 0600.
  const auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  EXPECT_EQ(modeOf(home), fs::perms::owner_all);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.is_directory()) {
      EXPECT_EQ(modeOf(entry.path()), fs::perms::owner_all) << entry.path();
    } else if (entry.is_regular_file()) {
      ++files;
      EXPECT_EQ(modeOf(entry.path()), fs::perms::owner_read | fs::perms::owner_write) << entry.path();
    }
  }
  EXPECT_GE(files, 3u) << "the found file, the lock and the program's settings";
}

/// The keychain services of the program's items.
std::vector<std::string> programServices() {
  return {BrenvoldKeychainManager::serviceName(),      std::string(kFilesKeychainService),
          std::string(AppSettings::kDeviceKeyService), std::string(AppSettings::kDeviceUuidService),
          std::string(AppSettings::kServerUrlService), std::string(AppSettings::kSyncService)};
}

/// What a run of the program leaves behind: every file of its data home and every keychain item of
/// its services, each as text by name. What each run makes anew is put in one form for all runs:
/// generated identifiers, the server's address; the log is named only (its lines carry times and
/// the order in which background checks answered).
std::map<std::string, std::string> leftBehind(const std::filesystem::path& home, const std::string& server,
                                              platform::security::Keychain& keychain) {
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  const auto common = [&](std::string text) {
    for (auto at = text.find(server); at != std::string::npos; at = text.find(server, at))
      text.replace(at, server.size(), "<server>");
    return std::regex_replace(text, uuid, "<uuid>");
  };
  std::map<std::string, std::string> out;
  // Names that are alike once generated parts are put in one form hold their values in order.
  std::map<std::string, std::vector<std::string>> values;
  const std::filesystem::path imageCache = "Caches/URLCache";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file()) continue;
    const auto name = std::filesystem::relative(entry.path(), home);
    if (name.parent_path() == imageCache) {
      // An image's file is named by a digest of its URL, which holds the server's port.
      values["file " + imageCache.string() + "/<digest>"].push_back(fileText(entry.path()));
      continue;
    }
    out["file " + name.string()] = name == "brenvold.log" ? "(log)" : common(fileText(entry.path()));
  }
  for (const auto& service : programServices()) {
    std::vector<platform::security::KeychainItem> items;
    keychain.copyAllMatching({service, std::nullopt, std::nullopt}, items);
    for (const auto& item : items) {
      platform::security::KeychainItem found;
      keychain.copyMatching({service, item.account, item.accessGroup}, found);
      const std::string data = found.data ? std::string(found.data->begin(), found.data->end()) : "(none)";
      values["item " + service + " " + common(item.account.value_or("")) + " " + item.accessGroup.value_or("")]
          .push_back(common(data));
    }
  }
  for (auto& [name, texts] : values) {
    std::sort(texts.begin(), texts.end());
    for (const auto& text : texts) out[name] += text + ";";
  }
  return out;
}

TEST_F(ProgramInputTest, TheOrdinaryEndLeavesTheSameFilesAndKeychainItemsAsTheFastEnd) {
  // The program's keychain items are compared in a keyring of their own (the tests' keyring is
  // shared by programs of other data homes): this test runs its second half there.
  const auto folder = dataHome() / "process";
  const auto run = runProcess(
      std::string(BRENVOLD_SOURCE_DIR) + "/scripts/with-services.sh",
      {"--keyring-only", std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=ProgramInputTest.DISABLED_BothEndsOfAJourneyInAKeyringOfTheirOwn"},
      folder, {"BRENVOLD_OWN_KEYRING=1"});
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
  EXPECT_EQ(run.status, 0) << run.out.substr(run.out.size() > 8000 ? run.out.size() - 8000 : 0) << run.err;
  EXPECT_TRUE(printed(run.out, "[  PASSED  ] 1 test")) << run.out;
}

TEST_F(ProgramInputTest, DISABLED_BothEndsOfAJourneyInAKeyringOfTheirOwn) {
  if (!std::getenv("BRENVOLD_OWN_KEYRING") || !std::getenv("BRENVOLD_SECRET_SERVICE")) {
    GTEST_SKIP() << "run by TheOrdinaryEndLeavesTheSameFilesAndKeychainItemsAsTheFastEnd in a keyring of its own";
  }
  // One run of the parts of a journey, one after the other.
  const auto journey = [this](const std::string& name, const std::vector<std::string>& parts) {
    const auto script = dataHome() / (name + ".txt");
    std::ofstream out(script);
    for (const auto& part : parts)
      out << fileText(std::filesystem::path(BRENVOLD_SOURCE_DIR) / "scripts/journeys" / part);
    return script.string();
  };
  struct Case {
    const char* name;
    std::string script;
    /// The tablet's managed configuration names the shared tablet.
    bool sharedTablet;
  };
  for (const auto& journeyCase : {Case{"the enrolment of a tablet, its shares and compliance",
                                       journey("01", {"01-tablet-compliance.txt"}), false},
                                  Case{"two users one after the other on the shared tablet",
                                       journey("08", {"08-shared-device-1.txt", "08-shared-device-2.txt"}), true}}) {
    SCOPED_TRACE(journeyCase.name);
    std::map<std::string, std::map<std::string, std::string>> left;
    for (const std::string end : {"fast", "teardown"}) {
      SCOPED_TRACE(end);
      // A fresh server and data home for each: both runs start from the same state.
      std::string error;
      demo::DemoServer fresh({}, demo::DemoData::load(BRENVOLD_DEMO_DATA_DIR, &error));
      ASSERT_EQ(error, "");
      fresh.addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
      ASSERT_TRUE(fresh.start().has_value());
      const auto folder = dataHome() / (end + (journeyCase.sharedTablet ? "-shared" : ""));
      const auto home = folder / "home";
      if (journeyCase.sharedTablet) writeSharedTabletConfiguration(home, fresh.baseUrl());
      const auto run = runBrenvold({"--server", fresh.baseUrl(), "--data-home", home.string(), "--device", "tablet",
                                    "--script", journeyCase.script},
                                   folder, {"BRENVOLD_KEYCHAIN=secret-service", "BRENVOLD_EXIT=" + end});
      ASSERT_EQ(run.status, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0) << run.err;
      fresh.stop();
      // The keychain as the program sees it: scoped to its data home.
      platform::security::SecretServiceKeychain keychain(std::filesystem::absolute(home).lexically_normal().string());
      left[end] = leftBehind(home, fresh.baseUrl(), keychain);
      // The next run starts with an empty keyring.
      for (const auto& service : programServices()) keychain.remove({service, std::nullopt, std::nullopt});
    }
    EXPECT_TRUE(left["fast"].contains("file defaults/" + std::string(filesAccessGroup) + ".json"))
        << "the shares were stored";
    EXPECT_EQ(left["teardown"], left["fast"]);
  }
}

}  // namespace
}  // namespace brenvold::testing
