// SPDX-License-Identifier: Apache-2.0
// The curl session that tools/demo-server/README.md shows, played against the demo server: the
// login, then the requests that its cookie authorises or whose lack of it is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/demo-server/tests/DemoServerFixture.h"

namespace demo::testing {
namespace {

namespace fs = std::filesystem;

// Takes the curl commands from the README itself and plays them in order, so that the
// documentation and the server cannot drift apart unnoticed. The parser turns the section into
// steps of a command and the beginning of its answer; the test swaps in the address of its own
// server, and a shell runs each command. All steps share one folder, because a later command reads
// the cookie file there.
struct Step {
  std::string command;
  std::string answerBegins;
};

/// The curl commands of the README's section "A session with curl", each with the `#` line after it.
std::vector<Step> readmeSession() {
  // If the file cannot be read, the text stays empty, no section is found and the test's count of
  // three steps fails.
  std::ifstream file(fs::path(BRENVOLD_SOURCE_DIR) / "tools" / "demo-server" / "README.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const auto from = readme.find("\n## A session with curl");
  if (from == std::string::npos) return {};
  // The search starts one past the newline before the heading, or it would find the same heading
  // again. For the last section no next heading exists, and substr cuts the huge length down to
  // the end of the text.
  std::istringstream section(readme.substr(from + 1, readme.find("\n## ", from + 1) - from));
  std::vector<Step> steps;
  bool continued = false;
  for (std::string line; std::getline(section, line);) {
    if (line.rfind("    ", 0) != 0) continue;
    line = line.substr(line.find_first_not_of(' '));
    // Asked first, so a continued line joins its command whatever it begins with.
    if (continued) {
      steps.back().command += " " + line;
    } else if (line.rfind("curl ", 0) == 0) {
      steps.push_back({line, ""});
    } else if (line.rfind("# ", 0) == 0 && !steps.empty()) {
      steps.back().answerBegins = line.substr(2);
      continue;
    }
    continued = !steps.empty() && !line.empty() && line.back() == '\\';
    // Drops the backslash; the next line is then joined with a space, so the shell gets one line.
    if (continued) steps.back().command.pop_back();
  }
  return steps;
}

/// What `command` prints, run by the shell in `folder`.
std::string run(const std::string& command, const fs::path& folder) {
  const fs::path script = folder / "step.sh";
  // The temporary stream closes at the end of this statement, so the script is complete before
  // bash opens it.
  std::ofstream(script) << "cd '" << folder.string() << "'\n" << command << "\n";
  std::string out;
  FILE* pipe = ::popen(("bash '" + script.string() + "' 2>&1").c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

TEST_F(DemoServerTest, TheReadmesCurlSessionAnswersAsItShows) {
  const auto steps = readmeSession();
  ASSERT_EQ(steps.size(), 3u) << "the login, an authorised request and a refused one";
  EXPECT_NE(steps[0].command.find("/vizaz/security/rest/auth/login"), std::string::npos) << steps[0].command;
  EXPECT_NE(steps[0].command.find(" -d "), std::string::npos) << "a POST with its body: " << steps[0].command;
  EXPECT_NE(steps[1].command.find(" -b cookies.txt"), std::string::npos) << steps[1].command;

  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("brenvold-readme-curl-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string readmeAddress = "http://127.0.0.1:8080";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    std::string command = step.command;
    const auto at = command.find(readmeAddress);
    ASSERT_NE(at, std::string::npos);
    command.replace(at, readmeAddress.size(), server_->baseUrl());
    // An empty beginning would match any answer below.
    ASSERT_FALSE(step.answerBegins.empty());
    const std::string answer = run(command, folder);
    EXPECT_EQ(answer.rfind(step.answerBegins, 0), 0u) << answer;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace demo::testing
