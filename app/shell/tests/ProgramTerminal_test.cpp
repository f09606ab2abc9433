// SPDX-License-Identifier: Apache-2.0
// The program as a person starts and uses it: its options, its start, and its prompt on a terminal
// (its own process on a pseudo-terminal, on the wall clock): libedit's line editor where the
// terminal can show it, the terminal's own line input on a dumb one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "app/shell/tests/ProgramFixture.h"
#include "app/shell/tests/TerminalProcess.h"
#include "platform/testing/LoopbackListener.h"
#include "platform/ui/InputDriver.h"

namespace brenvold::testing {
namespace {

TEST(ProgramOptionsTest, OptionsAreReadTheUsualWay) {
  const auto folder = std::filesystem::temp_directory_path() / ("brenvold-options-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a-file") << "x";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "usage: brenvold [OPTION]...", ""},
      {{"--help"}, 0, "unless the environment\nvariable BRENVOLD_CORE_DUMPS=1 asks for one", ""},
      {{"--server", "http://x", "-h"}, 0, "--manual-clock", ""},
      {{"--version"}, 0, "brenvold 1.0\n", ""},
      {{"--bogus"}, 2, "", "brenvold: unknown option --bogus\nTry \"brenvold --help\""},
      {{"--server"}, 2, "", "brenvold: option --server needs a value\n"},
      {{"--device", "watch"}, 2, "", "option --device takes phone or tablet, not watch"},
      {{"--verbose=yes"}, 2, "", "option --verbose takes no value"},
      {{"--script", (folder / "missing.txt").string()}, 2, "", "cannot read the script"},
      // A data folder that cannot be made stops the program before anything starts.
      {{"--data-home", (folder / "a-file" / "home").string(), "--script", "/dev/null"},
       1,
       "",
       "brenvold: cannot make the data home"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(runProgram(c.arguments, in, out, err, false), c.exitCode) << c.arguments[0] << err.str();
    EXPECT_TRUE(printed(out.str(), c.out)) << c.arguments[0] << ": " << out.str();
    EXPECT_TRUE(printed(err.str(), c.err)) << c.arguments[0] << ": " << err.str();
    if (!*c.err) {
      EXPECT_EQ(err.str(), "") << c.arguments[0];
    }
    if (c.exitCode != 0) {
      EXPECT_EQ(out.str(), "") << c.arguments[0];
    }
  }
  std::filesystem::remove_all(folder);
}

/// A terminal that libedit edits on, with the user's characters in UTF-8.
const std::vector<std::string> kEditingTerminal{"TERM=xterm", "LC_ALL=C.UTF-8"};
/// A terminal that cannot be drawn on, where the program reads the keys itself.
const std::vector<std::string> kDumbTerminal{"TERM=dumb", "LC_ALL=C.UTF-8"};
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";

/// From the terms to Emma's password field, each step once the screen it needs is there.
::testing::AssertionResult reachEmmasPassword(TerminalProcess& program) {
  const std::pair<std::string, std::string> steps[] = {
      {"Button \"Agree\"", "tap Agree"},
      {"Button #Submit \"Next\"", "tap Next"},
      {"placeholder=\"User name or e-mail\"", "type \"User name or e-mail\" emma.employee\\n"},
      {"placeholder=\"Password\"", ""},
  };
  // A failed command before shows no screen of its own: the screen is asked for.
  program.command("screen");
  for (const auto& [shown, command] : steps) {
    if (!program.waitForScreen(shown)) return ::testing::AssertionFailure() << "no " << shown << program.output();
    if (!command.empty()) program.command(command);
  }
  return ::testing::AssertionSuccess();
}

class ProgramTerminalTest : public ProgramFixture {
 protected:
  std::vector<std::string> arguments(const std::string& serverUrl, const std::string& folder = "terminal") const {
    return {"--server", serverUrl, "--data-home", (dataHome() / folder).string()};
  }

  /// From the start, emma.employee signs in and installs Library, whose notice goes away by itself
  /// after two seconds; meanwhile `keys` are typed. Marked where they were typed; false when the
  /// screen did not change.
  static bool typeWhileTheScreenChanges(TerminalProcess& program, const std::string& keys) {
    // Each step on the screen it needs, which may come after the prompt, on its own (a page or an
    // answer that loads).
    const struct {
      const char* needs;
      const char* command;
    } steps[] = {
        {"Button \"Agree\"", "tap Agree"},
        {"Button #Submit \"Next\"", "tap Next"},
        {"Button #Submit \"Login with School account\"", "tap Login with School account"},
        {"[Sign in as emma.employee]", "tap Sign in as emma.employee"},
        {"Label #appName \"Library\"", "tap Install #2"},
    };
    for (const auto& step : steps) {
      if (!program.waitForScreen(step.needs)) return false;
      program.command(step.command);
    }
    if (!program.waitForScreen("Deployed Library 1.2")) return false;
    program.mark();
    program.type(keys);
    return program.waitFor("-- the screen changed:\r\n");
  }
};

TEST_F(ProgramTerminalTest, AServerThatNeverAnswersLeavesThePromptUsableAndCtrlCEndsAWait) {
  platform::testing::LoopbackListener silent(16);  // takes connections and never answers
  // With libedit, and with a dumb terminal's own line input.
  for (const std::string term : {"xterm", "dumb"}) {
    SCOPED_TRACE(term);
    const auto home = dataHome() / ("terminal-" + term);
    TerminalProcess program({"--server", silent.url(), "--data-home", home.string()}, {"TERM=" + term});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForScreen("Button \"Agree\"")) << program.output();
    program.command("tap Agree");
    ASSERT_TRUE(program.waitForScreen("Button #Submit \"Next\"")) << program.output();
    // The server step loads: the prompt comes back with the loading state on screen.
    EXPECT_TRUE(printed(program.command("tap Next"), "ActivityIndicator animating")) << program.sinceMark();
    EXPECT_TRUE(printed(program.command("screen"), "> screen\r\n")) << program.sinceMark();

    // Ctrl-C ends a command's wait and leaves the program running.
    program.mark();
    program.typeLine("wait 600");
    ASSERT_TRUE(program.waitFor("> wait 600\r\n")) << program.sinceMark();
    program.type("\x03");
    EXPECT_TRUE(program.waitFor("! interrupted")) << program.sinceMark();
    program.waitFor("\nbrenvold> ");
    EXPECT_TRUE(printed(program.command("screen"), "> screen\r\n")) << program.sinceMark();

    // Ctrl-C at the prompt drops the line typed; on an empty line it says how to leave. Ctrl-D leaves.
    program.mark();
    program.type("tap Nowhere");
    ASSERT_TRUE(program.waitFor("tap Nowhere")) << program.sinceMark();
    program.mark();
    program.type("\x03");
    EXPECT_TRUE(program.waitFor("brenvold> ")) << program.sinceMark();
    program.mark();
    program.type("\x03");
    EXPECT_TRUE(program.waitFor("(Ctrl-D or \"quit\" leaves the program)\r\nbrenvold> ")) << program.sinceMark();
    program.type("\x04");
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_FALSE(printed(program.output(), "nothing titled Nowhere")) << program.output();

    // The terminal showed the screens only; the log lines went to the data folder's log.
    EXPECT_FALSE(printed(program.output(), "[info]")) << program.output();
    EXPECT_FALSE(printed(program.output(), "Device Info")) << program.output();
    std::ifstream logFile(home / "brenvold.log");
    std::stringstream log;
    log << logFile.rdbuf();
    EXPECT_TRUE(printed(log.str(), "[info] AppDelegate:")) << log.str();
  }
}

TEST_F(ProgramTerminalTest, LibeditEditsTheLineAndRecallsTheCommandsOfTheRunButNoPassword) {
  // No single sign-on: the login asks for user name and password.
  server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
  TerminalProcess program(arguments(server->baseUrl()), kEditingTerminal);
  ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
  // Keys typed, then Enter, and the command they make. Up and Down walk the commands of the run.
  const struct {
    std::string keys;
    std::string command;
  } lines[] = {
      {"sceen" + kLeft + kLeft + kLeft + "r", "screen"},
      {"ab" + kLeft + kLeft + kRight + "X", "aXb"},
      {"ab\x1bOD\x1bOD\x1bOCX", "aXb"},  // the arrows' other form
      {"abc" + kLeft + "\x7f", "ac"},
      {"\xc3\xa4" + kLeft + "x" + kRight + kRight + "y", "x\xc3\xa4y"},               // a character of two bytes
      {"hello world\x01X\x05!", "Xhello world!"},                                     // Ctrl-A, Ctrl-E
      {"one two three" + kLeft + kLeft + kLeft + kLeft + kLeft + "\x0b", "one two"},  // Ctrl-K
      {"one two\x17three", "one three"},                                              // Ctrl-W
      {"junk\x15screen", "screen"},                                                   // Ctrl-U
      {"one", "one"},
      {"two", "two"},
      {kUp + kUp, "one"},
      {kUp + kUp + kDown, "one"},  // the history now ends "two", "one"
      // The line being typed comes back below the history.
      {"draft" + kUp + kDown + "!", "draft!"},
      // A line typed twice in a row is recalled once.
      {"three", "three"},
      {"three", "three"},
      {kUp + kUp, "draft!"},
  };
  for (const auto& line : lines) {
    EXPECT_TRUE(printed(program.command(line.keys), "> " + line.command + "\r\n"))
        << line.command << program.sinceMark();
  }

  // A line that types a password is not recalled.
  ASSERT_TRUE(reachEmmasPassword(program));
  // Its stars take more than one row of the terminal (200 columns); Enter takes them off, all of them.
  const std::string password = "not-her-password" + std::string(200, 'x');
  program.mark();
  program.type("type Password " + password.substr(0, 100));
  ASSERT_TRUE(program.waitFor(std::string(100, '*'))) << program.sinceMark();
  program.mark();
  program.type(password.substr(100));
  // The row after the first holds the rest.
  ASSERT_TRUE(program.waitFor("\r" + std::string(password.size() - (200 - 24), '*'))) << program.sinceMark();
  EXPECT_TRUE(printed(program.command(""), "\x1b[1A\x1b[J> type Password ********\r\n")) << program.sinceMark();
  // Up brings back the user name's line; run where its field is gone, it is echoed masked (from
  // where no field's name on screen starts as its field's does).
  const std::string recalled = program.command(kUp);
  EXPECT_TRUE(printed(recalled, "type \"User name or e-mail\" emma.employee\\n")) << recalled;
  EXPECT_TRUE(printed(recalled, "> type \"User ********\\n\r\n")) << recalled;
  EXPECT_FALSE(printed(recalled, "not-her-password")) << recalled;

  // Ctrl-C drops the line typed, Ctrl-D on an empty line leaves.
  program.type("tap Nowhere");
  ASSERT_TRUE(program.waitFor("tap Nowhere")) << program.sinceMark();
  program.mark();
  program.type("\x03");
  EXPECT_TRUE(program.waitFor("brenvold> ")) << program.sinceMark();
  EXPECT_FALSE(printed(program.sinceMark(), "leaves the program")) << program.sinceMark();
  program.type("\x04");
  EXPECT_EQ(program.wait(), 0) << program.output();
  EXPECT_FALSE(printed(program.output(), "nothing titled Nowhere")) << program.output();
}

TEST_F(ProgramTerminalTest, TimeRunsBetweenCommandsAndAChangedScreenIsPrintedOnItsOwn) {
  keepDeviceUnenrolled();
  TerminalProcess program(arguments(server->baseUrl()), kEditingTerminal);
  ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
  // The install's notice goes away by itself, with no command typed, while a line is being typed.
  ASSERT_TRUE(typeWhileTheScreenChanges(program, "scr")) << program.output();
  // The line typed is cleared first, then drawn again under the screen.
  EXPECT_TRUE(printed(program.sinceMark(), "\x1b[J-- the screen changed:")) << program.sinceMark();
  EXPECT_TRUE(program.waitFor("brenvold> scr")) << program.sinceMark();
  EXPECT_FALSE(
      printed(program.sinceMark().substr(program.sinceMark().find("-- the screen changed:")), "Deployed Library"))
      << program.sinceMark();
  // The line typed so far is drawn again under it and completed.
  EXPECT_TRUE(printed(program.command("een"), "> screen\r\n")) << program.sinceMark();
  // Up brings the line back, Left moves into it.
  EXPECT_TRUE(printed(program.command(kUp + kLeft + kLeft + kLeft + "\x7f"), "> sceen\r\n! unknown command sceen"))
      << program.sinceMark();
  program.typeLine("quit");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

TEST_F(ProgramTerminalTest, ALineIsTakenWholeUpToTheLimitAndALongerOneIsRefusedOnEitherTerminal) {
  const std::size_t limit = platform::ui::InputDriver::kMaxCommandLine;
  const std::string command = "expect-not ";
  const auto repeated = [](const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  const struct {
    std::string text;
    bool taken;
  } lines[] = {
      // Pasted lines of some thousand characters broke the line editor's memory.
      {std::string(8000 - command.size(), 'x'), true},
      {std::string(limit - command.size(), 'x'), true},
      {std::string(limit - command.size() + 1, 'x'), false},
      {std::string(3 * limit, 'x'), false},
      // Fewer characters than the limit, one byte more.
      {repeated("\xc3\xa4", (limit - command.size() + 1) / 2), false},
  };
  for (const auto& terminal : {kEditingTerminal, kDumbTerminal}) {
    SCOPED_TRACE(terminal[0]);
    TerminalProcess program(arguments(server->baseUrl(), terminal[0]), terminal);
    ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
    for (const auto& line : lines) {
      SCOPED_TRACE(line.text.size());
      program.mark();
      program.type(command + line.text + "\r");
      ASSERT_TRUE(program.waitFor("\nbrenvold> ", 120)) << program.sinceMark().substr(0, 2000);
      const std::string answer = program.sinceMark();
      EXPECT_EQ(printed(answer, "> " + command + line.text + "\r\n"), line.taken);
      EXPECT_EQ(printed(answer, "! command line longer than 65536 bytes: skipped\r\n"), !line.taken);
      EXPECT_FALSE(printed(answer, "! not on screen"))
          << answer.substr(answer.size() - std::min<std::size_t>(answer.size(), 500));
    }
    // So is the text of a masked field, none of which shows.
    program.mark();
    program.type("type Password " + std::string(limit, 'y') + "\r");
    ASSERT_TRUE(program.waitFor("\nbrenvold> ", 120)) << program.sinceMark().substr(0, 2000);
    EXPECT_TRUE(printed(program.sinceMark(), "! command line longer than 65536 bytes: skipped\r\n"));
    EXPECT_FALSE(printed(program.sinceMark(), "yy")) << program.sinceMark().substr(0, 2000);
    EXPECT_TRUE(printed(program.command("screen"), "> screen\r\n")) << program.sinceMark();
    program.type("\x04");
    EXPECT_EQ(program.wait(), 0) << program.output().substr(program.output().size() - 2000);
  }
}

TEST_F(ProgramTerminalTest, APasteOfFiftyThousandCharactersIsTakenWhereverItLandsAndNoHistorySearchRuns) {
  TerminalProcess program(arguments(server->baseUrl()), kEditingTerminal);
  ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
  // Text with the marks of regular expressions in it.
  std::string pasted = "qz";
  while (pasted.size() < 50'000) pasted += " a\\{1,9\\}(x)*[b]";
  pasted.resize(50'000);
  // The command ends with the line's last non-blank.
  pasted.back() = 'z';
  const struct {
    std::string keys;
    std::string command;
  } lines[] = {
      {"expect-not " + pasted, "expect-not " + pasted},                   // at the end of the line
      {"expect-not zz" + kLeft + pasted, "expect-not z" + pasted + "z"},  // into it
      // libedit's searches of the history (Alt-p, Ctrl-R) would find the pasted lines: they are not bound.
      {"expect-not qz\x1bp", "expect-not qz"},
      {"expect-not qz\x12q", "expect-not qzq"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.command.substr(0, 20));
    // The deadline only keeps a hang from stopping the run.
    const std::string answer = program.command(line.keys, 120);
    EXPECT_TRUE(printed(answer, "> " + line.command + "\r\n"))
        << answer.substr(answer.size() - std::min<std::size_t>(answer.size(), 500));
    EXPECT_FALSE(printed(answer, "\n! ")) << answer.substr(answer.size() - std::min<std::size_t>(answer.size(), 500));
  }
  program.type("\x04");
  EXPECT_EQ(program.wait(), 0) << program.output().substr(program.output().size() - 2000);
}

TEST_F(ProgramTerminalTest, APasswordNeverReachesTheTerminalAsItIsTypedAndIsNeverRecalled) {
  // No single sign-on: the login asks for user name and password.
  server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
  const std::string password = "demo-emma-2024";
  for (const auto& terminal : {kEditingTerminal, kDumbTerminal}) {
    SCOPED_TRACE(terminal[0]);
    const bool dumb = terminal == kDumbTerminal;
    TerminalProcess program(arguments(server->baseUrl(), terminal[0]), terminal);
    ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
    program.command("screen");
    // The notice at the start has no field: the password came a step too early. Pasted whole.
    const std::string typed = program.command("type Password not-her-password\\n");
    EXPECT_TRUE(printed(typed, "> type Password ********\\n\r\n! no field Password on screen")) << typed;
    if (!dumb) {
      // Up recalls the line before it.
      const std::string recalled = program.command(kUp);
      EXPECT_TRUE(printed(recalled, "> screen\r\n")) << recalled;
    }

    ASSERT_TRUE(reachEmmasPassword(program));
    // Into the password field, key by key: a star for each. Erased to its start, the line is
    // edited as before (its blank goes and comes back), and the keys after it are masked again.
    program.mark();
    program.type("type Password x");
    ASSERT_TRUE(program.waitFor("type Password *")) << program.sinceMark();
    program.type("\x7f\x7f");
    program.type(" ");
    for (std::size_t key = 0; key < password.size(); ++key) {
      program.type(password.substr(key, 1));
      ASSERT_TRUE(program.waitFor(" " + std::string(key + 1, '*'))) << program.sinceMark();
    }
    // One key too many, erased.
    program.type("!\x7f");
    if (dumb) {
      ASSERT_TRUE(program.waitFor("*\b \b")) << program.sinceMark();
    }
    program.typeLine("\\n");
    EXPECT_TRUE(program.waitFor("> type Password ********\\n\r\n")) << program.sinceMark();
    EXPECT_TRUE(program.waitForScreen("[\"Menu\"]")) << "signed in with the password as typed\n" << program.sinceMark();
    program.type("\x04");
    EXPECT_EQ(program.wait(), 0) << program.output();
    // Neither password ever went to the terminal.
    EXPECT_FALSE(printed(program.output(), "not-her")) << program.output();
    EXPECT_FALSE(printed(program.output(), "emma-2024")) << program.output();
  }
}

TEST_F(ProgramTerminalTest, TheKillKeyAndTheSlipsOfATypedOrPastedPasswordNeverShowIt) {
  server->addFault(*demo::FaultRule::parse("status=404@GET /brenvold/api/v1/settings/customLoginSettings"));
  // How the password ("Qx" and more) comes after the keys typed before it: key by key, each masked as
  // it comes; pasted with them, bare or between the markers of a bracketed paste (with the line's end
  // in it, or Enter after it, or Enter typed once the paste shows, masked whole); or pasted alone,
  // bracketed, once they show.
  enum class Comes { keyByKey, pasted, bracketed, bracketedWithItsEnd, bracketedThenEnter, bracketedAlone };
  const std::string open = "\x1b[200~", close = "\x1b[201~";
  // Then the keys after it and Enter; what is echoed, and whether the field on screen then holds the
  // password, no more and no less.
  const struct {
    std::string before;
    std::string secret;
    Comes comes;
    std::string after;
    std::string echo;
    bool intoField;
  } slips[] = {
      // The kill key erases the whole line: what follows is a command again.
      {"type Password ", "Qx-kill", Comes::keyByKey, "\x15screen", "> screen\r\n", false},
      {"type\tPassword\t", "Qx-tab", Comes::keyByKey, "", "> type Password ********\r\n", true},
      {"TYPE  Password ", "Qx-capital", Comes::keyByKey, "", "> TYPE Password ********\r\n! unknown command TYPE",
       false},
      {"type \"Password ", "Qx-open", Comes::keyByKey, "", "> type ********\r\n! unclosed quote", false},
      {"type \"Password ", "Qx-closed", Comes::keyByKey, "\"",
       "> type \"Password ********\r\n! no field Password ******** on screen", false},
      // A password typed a step early, into a field not on screen, with a quote left open.
      {"type \"Passwort ", "Qx-misspelt", Comes::keyByKey, "", "> type ********\r\n! unclosed quote", false},
      // A command word misspelt: one slip from `type`, also before a field not on screen; another word
      // before a password field's name.
      {"tpye Password ", "Qx-tpye", Comes::keyByKey, "", "> tpye Password ********\r\n! unknown command tpye", false},
      {"tpye Passwort ", "Qx-tpye-early", Comes::keyByKey, "", "> tpye Passwort ********\r\n! unknown command tpye",
       false},
      {"fill Password ", "Qx-fill", Comes::keyByKey, "", "> fill Password ********\r\n! unknown command fill", false},
      // The field's name glued to the command word.
      {"typePassword ", "Qx-glued", Comes::keyByKey, "", "> typePassword ********\r\n! unknown command typePassword",
       false},
      {"tpyePassword ", "Qx-glued-tpye", Comes::keyByKey, "",
       "> tpyePassword ********\r\n! unknown command tpyePassword", false},
      // Pasted.
      {"type Password ", "Qx-pasted", Comes::pasted, "", "> type Password ********\r\n", true},
      {"type Password ", "Qx-bracketed", Comes::bracketed, "", "> type Password ********\r\n", true},
      {"type Password ", "Qx-bracketed-end", Comes::bracketedWithItsEnd, "", "> type Password ********\r\n", true},
      {"type Password ", "Qx-alone", Comes::bracketedAlone, "", "> type Password ********\r\n", true},
      {"tpye Password ", "Qx-tpye-pasted", Comes::bracketed, "", "> tpye Password ********\r\n! unknown command tpye",
       false},
      {"typePassword ", "Qx-glued-pasted", Comes::pasted, "",
       "> typePassword ********\r\n! unknown command typePassword", false},
      {"TypePassword\t", "Qx-glued-bracketed", Comes::bracketed, "",
       "> TypePassword ********\r\n! unknown command TypePassword", false},
      // Another command before the field's name, the command word or the field's name forgotten.
      {"tap Password ", "Qx-tap", Comes::keyByKey, "", "> tap Password ********\r\n! nothing titled Password ********",
       false},
      {"Password ", "Qx-word", Comes::keyByKey, "", "> Password ********\r\n! unknown command Password", false},
      {"type ", "Qx-field", Comes::keyByKey, "", "> type ********\r\n! no field ******** on screen", false},
      {"type ", "Qx-field-pasted", Comes::bracketed, "", "> type ********\r\n! no field ******** on screen", false},
      // A command pasted with its Enter is no password alone: it is kept to be recalled.
      {"screen", "", Comes::pasted, "", "> screen\r\n", false},
      // The field's name typed with no text, and the password on the next line alone.
      {"type Password", "", Comes::keyByKey, "", "> type Password\r\n", false},
      {"", "zQx-own-line", Comes::keyByKey, "", "> ********\r\n! unknown command ********", false},
      {"", "zQx-own-line-pasted", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      // A pasted line whose first word is no command: masked whole before any of it is drawn, as its
      // echo is. Typed, its first keys would show before it is seen to be no command.
      {"\"Password\" ", "Qx-quoted", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      {"\"Password\" ", "Qx-quoted-bracketed", Comes::bracketed, "", "> ********\r\n! unknown command ********", false},
      {"\"Password\" ", "Qx-quoted-held", Comes::bracketedThenEnter, "", "> ********\r\n! unknown command ********",
       false},
      {"Password: ", "Qx-colon", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      {"'Password' ", "Qx-single-quotes", Comes::bracketedWithItsEnd, "", "> ********\r\n! unknown command ********",
       false},
      {"Pasword ", "Qx-misspelt-name", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      {"pass ", "Qx-pass", Comes::bracketed, "", "> ********\r\n! unknown command ********", false},
      {"login ", "Qx-login", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      {"emma.employee ", "Qx-user-name", Comes::bracketed, "", "> ********\r\n! unknown command ********", false},
      {"PW: ", "Qx-pw-colon", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      {"pw ", "Qx-pw", Comes::bracketedThenEnter, "", "> ********\r\n! unknown command ********", false},
      // A word that starts a command, pasted before the password.
      {"s ", "Qx-short-word", Comes::pasted, "", "> ********\r\n! unknown command ********", false},
      {"s\t", "Qx-short-word-tab", Comes::bracketed, "", "> ********\r\n! unknown command ********", false},
  };
  for (const auto& terminal : {kEditingTerminal, kDumbTerminal}) {
    SCOPED_TRACE(terminal[0]);
    TerminalProcess program(arguments(server->baseUrl(), terminal[0]), terminal);
    ASSERT_TRUE(reachEmmasPassword(program));
    for (const auto& slip : slips) {
      SCOPED_TRACE(slip.secret);
      program.mark();
      const std::size_t rowStart = program.output().size();
      std::string keys = slip.after + "\r";
      switch (slip.comes) {
        case Comes::keyByKey:
          program.type(slip.before);
          for (std::size_t key = 0; key < slip.secret.size(); ++key) {
            program.type(slip.secret.substr(key, 1));
            ASSERT_TRUE(program.waitFor(std::string(key + 1, '*'))) << program.sinceMark();
          }
          break;
        case Comes::pasted:
          keys = slip.before + slip.secret + keys;
          break;
        case Comes::bracketed:
          keys = open + slip.before + slip.secret + close + keys;
          break;
        case Comes::bracketedWithItsEnd:
          keys = open + slip.before + slip.secret + keys + close;
          break;
        case Comes::bracketedThenEnter:
          program.type(open + slip.before + slip.secret + close);
          ASSERT_TRUE(program.waitFor(std::string(slip.before.size() + slip.secret.size(), '*')))
              << program.sinceMark();
          break;
        case Comes::bracketedAlone:
          program.type(slip.before);
          ASSERT_TRUE(program.waitFor(slip.before)) << program.sinceMark();
          keys = open + slip.secret + close + keys;
          break;
      }
      const std::string typed = program.enter(keys);
      EXPECT_TRUE(printed(typed, slip.echo)) << typed;
      // Everything written to the terminal for the row, as a recording keeps it.
      EXPECT_FALSE(printed(program.output().substr(rowStart), "Qx")) << program.output().substr(rowStart);
      if (slip.intoField) {
        std::string bullets;
        for (std::size_t character = 0; character < slip.secret.size(); ++character) bullets += "\u2022";
        EXPECT_TRUE(printed(typed, "TextField \"" + bullets + "\" placeholder=\"Password\"")) << typed;
      }
    }
    // Up recalls no slip (it would show its password): the line kept last, then the one before it.
    if (terminal != kDumbTerminal) {
      for (const auto& [keys, line] : {std::pair{kUp, "type Password"}, std::pair{kUp + kUp, "screen"}}) {
        const std::string recalled = program.command(keys);
        EXPECT_TRUE(printed(recalled, std::string("> ") + line + "\r\n")) << recalled;
        EXPECT_FALSE(printed(recalled, "> ********")) << recalled;
        EXPECT_FALSE(printed(recalled, "Qx")) << recalled;
      }
    }
    program.type("\x04");
    EXPECT_EQ(program.wait(), 0) << program.output();
    // No password's key ever went to the terminal.
    EXPECT_FALSE(printed(program.output(), "Qx")) << program.output();
  }
}

TEST_F(ProgramTerminalTest, ADumbTerminalKeepsTheHalfTypedLineUnderAChangedScreenAndTakesNoKeySequences) {
  keepDeviceUnenrolled();
  TerminalProcess program(arguments(server->baseUrl()), kDumbTerminal);
  ASSERT_TRUE(program.waitFor("brenvold> ")) << program.output();
  // The terminal's keys edit the line; arrows and other sequences are no text of it.
  const struct {
    std::string keys;
    std::string command;
  } lines[] = {
      {"scrx\x7f"
       "een",
       "screen"},                                                // erase
      {"junk\x15screen", "screen"},                              // kill
      {"screen now\x17", "screen"},                              // word erase
      {kUp + kLeft + "scr" + kRight + "een" + kDown, "screen"},  // arrows
      {"\x1bOD\x1b[1;5Cscreen\x1b[3~", "screen"},                // the other arrows, Ctrl-Right, Delete
      {"scr\xc3\xa4\x7f"
       "een",
       "screen"},  // a character of two bytes erased whole
  };
  for (const auto& line : lines) {
    const std::string answer = program.command(line.keys);
    EXPECT_TRUE(printed(answer, "> " + line.command + "\r\n")) << line.command << "\n" << answer;
    EXPECT_FALSE(printed(answer, "unknown command")) << answer;
  }
  // The line typed while the screen changes comes again under it.
  ASSERT_TRUE(typeWhileTheScreenChanges(program, "scr")) << program.output();
  EXPECT_TRUE(program.waitFor("\nbrenvold> scr")) << program.sinceMark();
  EXPECT_TRUE(printed(program.command("een"), "> screen\r\n")) << program.sinceMark();

  // The keys show as the screen's text does: marks that reorder or break the line are written out,
  // each once it is whole (here its first byte comes alone), and no byte of theirs goes out raw.
  program.mark();
  program.type("expect-not a\xe2");
  ASSERT_TRUE(program.waitFor("expect-not a")) << program.sinceMark();
  program.type(
      "\x80\xae\xe2\x80\xa8"
      "b\t");
  EXPECT_TRUE(program.waitFor("expect-not a\\u202e\\u2028b\\u0009")) << program.sinceMark();
  // Erased a character at a time: as many columns as each showed.
  program.type("\x7f\x7f\x7f");
  std::string erased;
  for (int column = 0; column < 6 + 1 + 6; ++column) erased += "\b \b";
  EXPECT_TRUE(program.waitFor(erased)) << program.sinceMark();
  EXPECT_TRUE(printed(program.command(""), "> expect-not a\\u202e\r\n")) << program.sinceMark();
  for (const char* raw : {"\xe2\x80\xae", "\xe2\x80\xa8", "\t"}) {
    EXPECT_FALSE(printed(program.output(), raw)) << program.output();
  }

  program.typeLine("quit");
  EXPECT_EQ(program.wait(), 0) << program.output();
}

}  // namespace
}  // namespace brenvold::testing
