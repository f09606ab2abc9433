// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program `brenvold` and the demo server as processes of their own, for the benchmarks that
// run them as a user does: what a run costs is the child's own (wall time, CPU of all its threads,
// peak resident size), read with wait4.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

const std::string kProgram = std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold";
const std::string kDemoServer = std::string(BRENVOLD_BINARY_DIR) + "/tools/demo-server/brenvold-demo-server";

/// Starts `args` with `stdinFd` (-1: /dev/null) and `stdoutFd` as its standard input and output
/// (and `stderrFd` as its error output; -1: this process's), this process's environment and
/// `extraEnv` before it. -1 when it cannot start.
inline pid_t spawn(const std::vector<std::string>& args, int stdinFd, int stdoutFd,
                   const std::vector<std::string>& extraEnv = {}, int stderrFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  if (stdinFd < 0) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

/// What one run of a child cost.
struct Usage {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakRssMb = 0;
  bool ok = false;  // it exited with status 0
};

/// Waits for `pid` and reads what it cost; its wall time counts from `start`.
inline Usage waitForChild(pid_t pid, std::chrono::steady_clock::time_point start) {
  Usage usage;
  int status = 0;
  rusage resources{};
  if (wait4(pid, &status, 0, &resources) != pid) return usage;
  usage.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  usage.cpuSeconds = seconds(resources.ru_utime) + seconds(resources.ru_stime);
  usage.peakRssMb = static_cast<double>(resources.ru_maxrss) / 1024.0;
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return usage;
}

/// A demo server process started with `options`, stopped with this object. Its output and its
/// answer log (a line per answer, "METHOD /path -> status") are read as they come, so that the
/// server never waits on writing them; `onLine` hears each line (on the reading thread).
class DemoServerProcess {
 public:
  explicit DemoServerProcess(std::vector<std::string> options, std::function<void(const std::string&)> onLine = {})
      : onLine_(std::move(onLine)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{kDemoServer, "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = spawn(args, -1, fds[1], {}, fds[1]);
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      throw std::runtime_error("cannot start " + kDemoServer);
    }
    output_ = fdopen(fds[0], "r");
    // Its first line names the address.
    char line[512];
    const std::string prefix = "Demo organisation server at ";
    while (url_.empty() && std::fgets(line, sizeof line, output_)) {
      std::string text(line);
      if (text.rfind(prefix, 0) != 0) continue;
      url_ = text.substr(prefix.size());
      while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
    }
    if (url_.empty()) {
      stop();
      throw std::runtime_error("the demo server did not start");
    }
    reader_ = std::thread([this] {
      char text[1024];
      while (std::fgets(text, sizeof text, output_)) {
        if (onLine_) onLine_(text);
      }
    });
  }
  ~DemoServerProcess() { stop(); }
  DemoServerProcess(const DemoServerProcess&) = delete;
  DemoServerProcess& operator=(const DemoServerProcess&) = delete;

  const std::string& url() const { return url_; }

 private:
  void stop() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (reader_.joinable()) reader_.join();  // the pipe ends with the server
    if (output_) fclose(output_);
  }

  std::function<void(const std::string&)> onLine_;
  pid_t pid_ = -1;
  std::string url_;
  FILE* output_ = nullptr;
  std::thread reader_;
};

}  // namespace bench
