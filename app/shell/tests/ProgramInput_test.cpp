// SPDX-License-Identifier: Apache-2.0
// What the program takes in is bounded (command lines, push payloads), and the program `brenvold`
// itself, started as its own process on a script, runs to its end and exits cleanly.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/shell/DataHome.h"
#include "app/shell/tests/ProgramFixture.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/InputDriver.h"

extern char** environ;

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
    if (c.refusal) EXPECT_TRUE(printed(out.str(), c.refusal)) << c.depth << ": " << out.str().substr(0, 300);
    else EXPECT_FALSE(printed(out.str(), "\n! ")) << c.depth << ": " << out.str().substr(0, 300);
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

/// `brenvold` run as a process of its own until it ends.
struct ProcessRun {
  bool exited = false;
  int status = -1;  // exit status, or the signal that ended it
  std::string out, err;
  long peakRssKb = 0;
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ProcessRun runBrenvold(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::string program = std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold";
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The demo keeps its passwords in memory. A program that reads its input without bound is
  // stopped before it takes the machine's memory.
  std::vector<std::string> environment{"BRENVOLD_KEYCHAIN=memory"};
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("BRENVOLD_KEYCHAIN=", 0) == 0) continue;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) environment.push_back(text + ":hard_rss_limit_mb=2048");
    else environment.push_back(text);
  }
  if (!std::getenv("ASAN_OPTIONS")) environment.push_back("ASAN_OPTIONS=hard_rss_limit_mb=2048");
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string outFile = (folder / "stdout").string(), errFile = (folder / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProcessRun run;
  if (spawned != 0) {
    run.err = "cannot start " + program + ": " + std::strerror(spawned);
    return run;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.peakRssKb = usage.ru_maxrss;
  run.out = fileText(outFile);
  run.err = fileText(errFile);
  return run;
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
  const auto run = runBrenvold({"--server", server->baseUrl(), "--data-home", (folder / "home").string(), "--device",
                                "tablet", "--script",
                                (std::filesystem::path(BRENVOLD_SOURCE_DIR) / "scripts/journeys/01-tablet-compliance.txt").string()},
                               folder);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err;
  EXPECT_EQ(run.status, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0) << run.err;
  EXPECT_TRUE(printed(run.out, "Label \"Compliant\"")) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
  EXPECT_FALSE(printed(run.err, "Sanitizer")) << run.err;
}

TEST_F(ProgramInputTest, AScriptOfEndlessZeroBytesEndsWithAnErrorInBoundedMemory) {
  const auto folder = dataHome() / "process";
  const auto run = runBrenvold({"--server", server->baseUrl(), "--data-home", (folder / "home").string(), "--script", "/dev/zero"},
                               folder);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err.substr(0, 4000);
  EXPECT_EQ(run.status, 1) << run.err.substr(0, 4000);
  EXPECT_TRUE(printed(run.out, "! the input is not text (it holds a NUL byte): stopped")) << run.out.substr(0, 4000);
  // A sanitized program's own start takes about 100 MB.
  EXPECT_LT(run.peakRssKb, 400 * 1024);
}

TEST_F(ProgramInputTest, AFolderGivenAsScriptIsAnError) {
  const auto folder = dataHome() / "process";
  const auto run = runBrenvold({"--data-home", (folder / "home").string(), "--script", folder.string()}, folder);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.status;
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(printed(run.err, "cannot read " + folder.string() + ": it is a folder, not a script")) << run.err;
}

TEST_F(ProgramInputTest, ASecondProgramOnADataHomeInUseSaysSoAndStops) {
  const auto folder = dataHome() / "process";
  const auto home = folder / "home";
  std::string note;
  auto held = DataHome::open(home, &note);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DataHome>>(held)) << std::get<std::string>(held);
  const auto script = folder / "script.txt";
  std::ofstream(script) << "screen\n";

  const auto refused = runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()}, folder);
  EXPECT_TRUE(refused.exited) << "ended by signal " << refused.status;
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(printed(refused.err, "the data home " + home.string() + " is in use by another brenvold program")) << refused.err;
  EXPECT_EQ(refused.out, "") << "the second program started";

  // Once the first program ended, the next one runs.
  held = std::string();
  const auto next = runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()}, folder);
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
  fs::permissions(home / "defaults", fs::perms::all);
  fs::permissions(home / "defaults" / "notes.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                      fs::perms::others_read);
  const auto script = folder / "script.txt";
  std::ofstream(script) << "tap Agree\ntap Next\n";

  const auto run = runBrenvold({"--server", server->baseUrl(), "--data-home", home.string(), "--script", script.string()}, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(printed(run.err, "the data home " + home.string() + " was open to other users: made owner-only (3 entries)"))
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

}  // namespace
}  // namespace brenvold::testing
