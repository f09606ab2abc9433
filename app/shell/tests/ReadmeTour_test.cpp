// SPDX-License-Identifier: Apache-2.0
// The README's interactive tour as a person plays it: scripts/run.sh on a pseudo-terminal (with the
// programs of this build), one start for each user row of the tour table, logging in as the set-up
// table says, typing the row's commands and looking for the texts the row quotes. The README is the
// only source of the commands and of what the screen shows: when it and the program disagree, this
// fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/shell/tests/TerminalProcess.h"

namespace brenvold::testing {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

/// The rows of the Markdown table whose header row starts with `header` (in the part of `text`
/// from `from` on), each as its cells; no rows when there is no such table.
std::vector<std::vector<std::string>> tableRows(const std::string& text, const std::string& header,
                                                std::size_t from = 0) {
  std::vector<std::vector<std::string>> rows;
  auto at = text.find("\n" + header, from);
  if (at == std::string::npos) return rows;
  std::istringstream lines(text.substr(at + 1));
  std::string line;
  std::getline(lines, line);  // the header
  std::getline(lines, line);  // the rule under it
  while (std::getline(lines, line) && line.rfind('|', 0) == 0) {
    std::vector<std::string> cells;
    std::size_t start = 1;
    for (auto bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
      cells.push_back(trimmed(line.substr(start, bar - start)));
      start = bar + 1;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

/// The code spans of a cell (`...`).
std::vector<std::string> codeSpans(const std::string& cell) {
  std::vector<std::string> spans;
  static const std::regex span("`([^`]*)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), span), end; it != end; ++it) spans.push_back((*it)[1]);
  return spans;
}

/// The texts in double quotes of a cell, outside its code spans.
std::vector<std::string> quotedTexts(const std::string& cell) {
  static const std::regex span("`[^`]*`"), quoted("\"([^\"]*)\"");
  const std::string prose = std::regex_replace(cell, span, "");
  std::vector<std::string> texts;
  for (std::sregex_iterator it(prose.begin(), prose.end(), quoted), end; it != end; ++it) texts.push_back((*it)[1]);
  return texts;
}

struct SetUp {
  bool isDefault = false;
  std::vector<std::string> login;
};

struct Step {
  std::vector<std::string> commands;
  std::vector<std::string> shows;
};

struct Tour {
  std::string row;  // the README's row, for the messages
  std::string user;
  std::string setUp;
  std::vector<std::string> options;
  std::vector<Step> steps;
};

struct Readme {
  std::map<std::string, SetUp> setUps;
  std::vector<Tour> tours;
  std::vector<std::string> faults;  // what does not read as the tour expects
};

Readme readReadme() {
  Readme readme;
  const std::string text = readFile(std::string(BRENVOLD_SOURCE_DIR) + "/README.md");
  const auto section = text.find("\n## Running the program interactively");
  if (section == std::string::npos) {
    readme.faults.emplace_back("README.md has no section \"Running the program interactively\"");
    return readme;
  }
  for (const auto& cells : tableRows(text, "| set-up |", section)) {
    const auto spans = codeSpans(cells.at(0));
    if (spans.size() != 1 || cells.size() < 3) {
      readme.faults.push_back("a set-up row without one name: " + cells.at(0));
      continue;
    }
    SetUp setUp;
    setUp.isDefault = cells[0].find("(default)") != std::string::npos;
    setUp.login = codeSpans(cells[2]);
    // "as `password`": the login of that set-up.
    if (setUp.login.size() == 1 && readme.setUps.contains(setUp.login[0]))
      setUp.login = readme.setUps[setUp.login[0]].login;
    readme.setUps[spans[0]] = setUp;
  }
  static const std::regex userName("[a-z]+\\.[a-z]+");
  for (const auto& cells : tableRows(text, "| user |", section)) {
    if (cells.size() < 4) {
      readme.faults.push_back("a tour row of fewer than four cells: " + cells.at(0));
      continue;
    }
    std::string row;
    for (const auto& cell : cells) row += "| " + cell + " ";
    if (std::count(cells[3].begin(), cells[3].end(), '"') % 2 != 0) {
      readme.faults.push_back("a tour row with a double quote left open: " + row);
    }
    std::smatch user;
    if (std::regex_search(cells[0], user, userName)) {
      Tour tour;
      tour.row = row;
      tour.user = user.str();
      for (const auto& span : codeSpans(cells[1])) {
        if (span.rfind("--", 0) == 0) {
          std::istringstream words(span);
          for (std::string word; words >> word;) tour.options.push_back(word);
        } else if (!readme.setUps.contains(span)) {
          readme.faults.push_back("the tour names a set-up that the set-up table lacks: " + span);
        } else if (tour.setUp.empty()) {
          tour.setUp = span;
        }
      }
      if (tour.setUp.empty()) readme.faults.push_back("a tour row names no set-up: " + row);
      readme.tours.push_back(std::move(tour));
    } else if (!cells[0].empty() || readme.tours.empty()) {
      readme.faults.push_back("a tour row that names no user and follows none: " + row);
      continue;
    } else {
      readme.tours.back().row += "\n" + row;
    }
    readme.tours.back().steps.push_back({codeSpans(cells[2]), quotedTexts(cells[3])});
  }
  if (readme.setUps.empty()) readme.faults.emplace_back("README.md has no set-up table (\"| set-up |\")");
  if (readme.tours.empty()) readme.faults.emplace_back("README.md has no tour table (\"| user |\")");
  return readme;
}

/// The demo users' passwords, from the users table of tools/demo-server/README.md ("demo-<name>-2024"
/// stands for each user of its row).
std::map<std::string, std::string> demoPasswords() {
  std::map<std::string, std::string> passwords;
  const std::string text = readFile(std::string(BRENVOLD_SOURCE_DIR) + "/tools/demo-server/README.md");
  static const std::regex userName("[a-z]+\\.[a-z]+");
  for (const auto& cells : tableRows(text, "| user | password |")) {
    const std::string& row = cells.at(0);
    for (std::sregex_iterator it(row.begin(), row.end(), userName), end; it != end; ++it) {
      const std::string user = it->str();
      passwords[user] = std::regex_replace(cells.at(1), std::regex("<name>"), user.substr(0, user.find('.')));
    }
  }
  return passwords;
}

std::string replaced(std::string text, const std::string& word, const std::string& by) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size())) {
    text.replace(at, word.size(), by);
  }
  return text;
}

constexpr const char* kPrompt = "brenvold> ";
/// How long a person waits for the program at most (the sanitizers make it slow).
constexpr double kPatience = 60;

/// One tour on its own program: what went wrong, empty when it went as the README says.
class TourPlayer {
 public:
  TourPlayer(const Readme& readme, const Tour& tour, const std::map<std::string, std::string>& passwords)
      : readme_(readme), tour_(tour), passwords_(passwords) {}

  std::string play() {
    const auto& setUp = readme_.setUps.at(tour_.setUp);
    std::vector<std::string> arguments{"--built", BRENVOLD_BINARY_DIR};
    // The default set-up is the one run.sh takes when asked and answered with Enter.
    if (!setUp.isDefault) arguments.insert(arguments.end(), {"--setup", tour_.setUp});
    arguments.insert(arguments.end(), tour_.options.begin(), tour_.options.end());
    // A terminal as a person has, where libedit edits the line.
    TerminalProcess program(std::string(BRENVOLD_SOURCE_DIR) + "/scripts/run.sh", arguments, {"TERM=xterm"});
    if (!program.started()) return "scripts/run.sh did not start";
    program_ = &program;
    if (setUp.isDefault) {
      if (!program.waitFor("Set-up [1]: ", kPatience)) return fault("run.sh did not ask for the set-up");
      program.typeLine("");
    }
    if (!program.waitFor(kPrompt, kPatience)) return fault("no prompt");
    std::smatch link;
    const std::string started = program.output();
    if (std::regex_search(started, link, std::regex("open (\\S+)"))) link_ = link[1];

    for (const auto& command : setUp.login) {
      if (auto failed = type(command); !failed.empty()) return failed;
    }
    for (const auto& step : tour_.steps) {
      // A step without commands looks at what the last command brought.
      const auto start = step.commands.empty() ? lastCommand_ : program.output().size();
      for (const auto& command : step.commands) {
        if (auto failed = type(command); !failed.empty()) return failed;
      }
      if (auto failed = shows(step.shows, start); !failed.empty()) return failed;
    }
    program.mark();
    program.typeLine("quit");
    const int status = program.wait(kPatience);
    if (status != 0) return fault("run.sh ended with " + std::to_string(status) + " after quit");
    return {};
  }

 private:
  std::string substituted(const std::string& command) const {
    std::string text = replaced(command, "NAME", tour_.user);
    if (text.find("PASSWORD") != std::string::npos) {
      const auto password = passwords_.find(tour_.user);
      text = replaced(text, "PASSWORD", password == passwords_.end() ? "(no password)" : password->second);
    }
    return replaced(text, "LINK", link_);
  }

  /// What `command` needs on screen before it is typed: the title it taps or chooses, the field it
  /// types into, the signed-in container's bar (its left button opens the menu, or leaves the
  /// classroom), the system's prompt it answers; nothing for the others.
  static std::string needs(const std::string& command) {
    static const std::regex tap("^(tap|alert) (.*?)( #[0-9]+)?$"), type("^type (\"([^\"]*)\"|(\\S+)) .*$"),
        access("^access (camera|microphone) .*$");
    std::smatch parts;
    if (std::regex_match(command, parts, tap)) return parts[2];
    if (std::regex_match(command, parts, type)) return parts[2].matched ? parts[2] : parts[3];
    if (std::regex_match(command, parts, access)) return "System asks: " + parts[1].str() + " access";
    if (command == "menu") return "NavigationBar [\"";
    if (command == "capture photo") return "\"Capture\"";
    return {};
  }

  /// Types `command` as a person does: once what it needs is on screen and the prompt after it,
  /// then waits for its echo and the screen to settle (no spinner, nothing coming).
  std::string type(const std::string& readmeCommand) {
    TerminalProcess& program = *program_;
    const std::string command = substituted(readmeCommand);
    if (const auto need = needs(command); !need.empty() && !program.waitForScreen(need, kPatience)) {
      return fault("\"" + need + "\" never came on screen for " + command);
    }
    lastCommand_ = program.output().size();
    program.command(command, kPatience);
    if (program.sinceMark().find(std::string("\n") + kPrompt) == std::string::npos) {
      return fault("no prompt after " + command);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    while (std::chrono::steady_clock::now() < deadline && (program.readFor(0.4) || loading())) {
    }
    static const std::regex error("(^|\n)! [^\r\n]*");
    std::smatch said;
    const std::string answer = program.sinceMark();
    if (std::regex_search(answer, said, error)) return fault(command + " failed: " + trimmed(said.str()));
    // The mark stays: the next tap looks for its title from this command's screen on.
    return {};
  }

  /// Whether the last screen printed shows something loading in front (a sheet in front hides what
  /// loads under it).
  bool loading() const {
    const std::string& output = program_->output();
    const auto last = output.rfind(kPrompt);
    const auto before = last == std::string::npos || last == 0 ? std::string::npos : output.rfind(kPrompt, last - 1);
    std::string screen = output.substr(before == std::string::npos ? 0 : before,
                                       last == std::string::npos || before == std::string::npos ? last : last - before);
    if (const auto sheet = screen.rfind("== presented"); sheet != std::string::npos) screen.erase(0, sheet);
    return screen.find("animating") != std::string::npos;
  }

  /// Waits until the texts come on screen in this order after `start`, each as a whole text (or as
  /// the first line of one).
  std::string shows(const std::vector<std::string>& texts, std::size_t start) {
    TerminalProcess& program = *program_;
    std::size_t at = start;
    for (const auto& text : texts) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
      for (;;) {
        const std::string& output = program.output();
        const auto whole = output.find("\"" + text + "\"", at);
        const auto firstLine = output.find("\"" + text + "\\n", at);
        const auto found = std::min(whole, firstLine);
        if (found != std::string::npos) {
          at = found + text.size() + 1;
          break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
          return fault("\"" + text + "\" not on screen (after the texts before it)", start);
        }
        program.readFor(0.2);
      }
    }
    return {};
  }

  std::string fault(const std::string& what, std::size_t from = std::string::npos) const {
    const std::string& output = program_->output();
    // What the screen showed last, to see where the README and the program part.
    if (from == std::string::npos) from = output.size() > 6000 ? output.size() - 6000 : 0;
    return "README.md row\n" + tour_.row + "\n" + what + "\nThe terminal showed:\n" +
           replaced(output.substr(from), "\r", "");
  }

  const Readme& readme_;
  const Tour& tour_;
  const std::map<std::string, std::string>& passwords_;
  TerminalProcess* program_ = nullptr;
  std::size_t lastCommand_ = 0;
  std::string link_ = "(no link printed)";
};

TEST(ReadmeTourTest, EveryRowPlaysAsItSaysAndEverySetUpIsToured) {
  const Readme readme = readReadme();
  for (const auto& fault : readme.faults) ADD_FAILURE() << fault;
  ASSERT_TRUE(readme.faults.empty());
  for (const auto& [name, setUp] : readme.setUps) {
    EXPECT_TRUE(
        std::any_of(readme.tours.begin(), readme.tours.end(), [&](const Tour& tour) { return tour.setUp == name; }))
        << "no tour row starts in the set-up " << name;
  }
  const auto passwords = demoPasswords();
  ASSERT_FALSE(passwords.empty()) << "tools/demo-server/README.md has no users table";

  // A few programs at a time: each tour waits on its own program most of the time.
  std::vector<std::string> results(readme.tours.size());
  std::mutex next;
  std::size_t taken = 0;
  const auto worker = [&] {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard lock(next);
        if (taken == readme.tours.size()) return;
        index = taken++;
      }
      results[index] = TourPlayer(readme, readme.tours[index], passwords).play();
    }
  };
  std::vector<std::thread> workers(3);
  for (auto& thread : workers) thread = std::thread(worker);
  for (auto& thread : workers) thread.join();
  for (const auto& result : results) {
    if (!result.empty()) ADD_FAILURE() << result;
  }
}

/// What the shell command prints; `status` is its exit status.
std::string outputOf(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "cannot start: " + command;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  status = ::pclose(pipe);
  return output;
}

/// The two-digit numbers in `text` ("01, 02 and 04").
std::set<std::string> journeyNumbers(const std::string& text) {
  std::set<std::string> numbers;
  static const std::regex number("\\b[0-9][0-9]\\b");
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) numbers.insert(it->str());
  return numbers;
}

TEST(ReadmeJourneysTest, EveryShippedJourneyRunsByHandOrByItsTestAsTheReadmeSays) {
  std::string text = readFile(std::string(BRENVOLD_SOURCE_DIR) + "/README.md");
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::smatch byHand, byTest;
  ASSERT_TRUE(std::regex_search(text, byHand, std::regex("`scripts/journey\\.sh NN` +\\(([0-9, ]+)\\)")))
      << "README.md names no journeys for scripts/journey.sh NN (..)";
  ASSERT_TRUE(std::regex_search(text, byTest, std::regex("Journeys ([0-9, and]+), whose server changes")))
      << "README.md names no journeys played by their tests (\"Journeys .., whose server changes\")";
  const auto hand = journeyNumbers(byHand[1]);
  const auto test = journeyNumbers(byTest[1]);

  // Every journey shipped is named, once.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(BRENVOLD_SOURCE_DIR) + "/scripts/journeys")) {
    const std::string number = entry.path().filename().string().substr(0, 2);
    EXPECT_NE(hand.contains(number), test.contains(number)) << "README.md should name journey " << number << " once";
  }
  for (const auto& number : hand) {
    const std::string command = "'" + std::string(BRENVOLD_SOURCE_DIR) + "/scripts/journey.sh' " + number +
                                " --built '" + BRENVOLD_BINARY_DIR + "' 2>&1 </dev/null";
    int status = -1;
    const std::string output = outputOf(command, status);
    EXPECT_TRUE(status == 0 && output.find("journey " + number + ": passed") != std::string::npos)
        << "scripts/journey.sh " << number << " (status " << status << "):\n"
        << output;
  }
  // The others say which test plays them.
  for (const auto& number : test) {
    const std::string command = "'" + std::string(BRENVOLD_SOURCE_DIR) + "/scripts/journey.sh' " + number + " 2>&1";
    int status = 0;
    const std::string output = outputOf(command, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("-R Journey" + number), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace brenvold::testing
