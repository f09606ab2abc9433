// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program `brenvold` run as a process of its own, with its peak memory.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace brenvold::testing {

/// `brenvold` run as a process of its own until it ends.
struct ProcessRun {
  bool exited = false;
  int status = -1;  // exit status, or the signal that ended it
  std::string out, err;
  long peakRssKb = 0;  // the program's own peak resident memory
};

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// `program` with `arguments`, its output kept in `folder`. `variables` ("NAME=VALUE") go in place of
/// the inherited ones.
inline ProcessRun runProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder, const std::vector<std::string>& variables) {
  std::filesystem::create_directories(folder);
  // The kernel counts the memory of the process that starts a program into the program's peak
  // (a child's is its parent's until it execs): GNU time, a small process, starts it and tells its
  // own peak.
  const std::string peakFile = (folder / "peak").string();
  std::vector<std::string> args{"/usr/bin/time", "-f", "%M", "-o", peakFile, program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // A program that reads its input without bound is stopped before it takes the machine's memory.
  std::vector<std::string> environment = variables;
  const auto given = [&](const std::string& entry) {
    const auto name = entry.substr(0, entry.find('=') + 1);
    return std::any_of(variables.begin(), variables.end(), [&](const auto& v) { return v.rfind(name, 0) == 0; });
  };
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (given(text)) continue;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0)
      environment.push_back(text + ":hard_rss_limit_mb=2048");
    else
      environment.push_back(text);
  }
  if (!std::getenv("ASAN_OPTIONS")) environment.emplace_back("ASAN_OPTIONS=hard_rss_limit_mb=2048");
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string outFile = (folder / "stdout").string(), errFile = (folder / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProcessRun run;
  if (spawned != 0) {
    run.err = "cannot start " + args[0] + " (package time): " + std::strerror(spawned);
    return run;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.out = fileText(outFile);
  run.err = fileText(errFile);
  // time's last line is the peak in kB; a line before it says when a signal ended the program.
  std::istringstream told(fileText(peakFile));
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  const std::string ended = "Command terminated by signal ";
  for (std::string line; std::getline(told, line);) {
    if (line.rfind(ended, 0) == 0) {
      run.exited = false;
      run.status = std::stoi(line.substr(ended.size()));
    } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      run.peakRssKb = std::stol(line);
    }
  }
  return run;
}

/// The program `brenvold`; the demo keeps its passwords in memory unless `variables` say otherwise.
inline ProcessRun runBrenvold(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                              std::vector<std::string> variables = {}) {
  if (std::none_of(variables.begin(), variables.end(),
                   [](const auto& v) { return v.rfind("BRENVOLD_KEYCHAIN=", 0) == 0; })) {
    variables.emplace_back("BRENVOLD_KEYCHAIN=memory");
  }
  return runProcess(std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold", arguments, folder, variables);
}

}  // namespace brenvold::testing
