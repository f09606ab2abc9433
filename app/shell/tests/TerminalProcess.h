// SPDX-License-Identifier: Apache-2.0
#pragma once

// The program `brenvold` (or a script that starts it) as a person runs it: its own process on a
// pseudo-terminal, on the wall clock. Output is awaited with a deadline (the program answers in its
// own time).

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace brenvold::testing {

class TerminalProcess {
 public:
  /// Starts build/app/brenvold with `arguments` on a new pseudo-terminal.
  explicit TerminalProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& variables = {})
      : TerminalProcess(std::string(BRENVOLD_BINARY_DIR) + "/app/brenvold", arguments, variables) {}

  /// Starts `program` with `arguments` on a new pseudo-terminal, as the leader of a process group
  /// of its own (which is ended with it). The terminal is a dumb one unless `variables` ("NAME=VALUE",
  /// in place of the inherited ones) say another TERM.
  TerminalProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& variables = {}) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // A name's first entry holds: the variables given, then the defaults, then what is inherited.
    std::vector<std::string> environment;
    const auto add = [&](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      for (const auto& present : environment) {
        if (present.rfind(name, 0) == 0) return;
      }
      environment.push_back(entry);
    };
    for (const auto& variable : variables) add(variable);
    add("BRENVOLD_KEYCHAIN=memory");
    add("TERM=dumb");
    for (char** entry = environ; *entry; ++entry) {
      if (std::string(*entry).rfind("BRENVOLD_", 0) != 0) add(*entry);
    }
    // Built before the fork: the child only execs.
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    // Terminals started by several threads: none inherits another's ends.
    static std::mutex starting;
    std::lock_guard lock(starting);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (master_ >= 0) {
      ::fcntl(master_, F_SETFD, FD_CLOEXEC);
      // Typing waits for room while the program's output is read (a long paste fills both ways).
      ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
  }

  ~TerminalProcess() {
    if (pid_ > 0 && !exited_) {
      // The whole group: a script's servers go with it.
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  bool started() const { return pid_ > 0; }

  /// Types `keys` (a line needs its "\r"), reading what the program prints meanwhile; gives up
  /// after `seconds` or when the program has gone.
  void type(const std::string& keys, double seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (std::size_t written = 0; written < keys.size() && std::chrono::steady_clock::now() < deadline;) {
      const ssize_t put = ::write(master_, keys.data() + written, keys.size() - written);
      if (put > 0) {
        written += static_cast<std::size_t>(put);
        continue;
      }
      if (put < 0 && errno != EAGAIN && errno != EINTR) return;
      pollfd ready{master_, POLLOUT, 0};
      ::poll(&ready, 1, 20);
      while (readSome(0)) {
      }
    }
  }
  void typeLine(const std::string& line) { type(line + "\r"); }

  /// Types the command `line` and waits for the program's echo of it ("> COMMAND") and the prompt
  /// after its screen, not for a prompt drawn again under a screen that changed meanwhile; the output
  /// since.
  std::string command(const std::string& line, double seconds = 20) { return enter(line + "\r", seconds); }
  /// Types `keys`, which end a command line (its Enter among them), and waits as `command` does.
  std::string enter(const std::string& keys, double seconds = 20) {
    mark();
    type(keys);
    const auto deadline = after(seconds);
    // The echo starts a line: where a dumb terminal's keys were rubbed out, or where libedit's line was.
    std::size_t echo = std::string::npos;
    readUntil(
        [&] {
          echo = std::min({output_.find("\n> ", mark_), output_.find("\b> ", mark_), output_.find("\x1b[J> ", mark_)});
          return echo != std::string::npos;
        },
        deadline);
    if (echo != std::string::npos) waitFrom("\nbrenvold> ", echo, secondsUntil(deadline));
    return sinceMark();
  }

  /// Reads until `text` appears after the mark (see `mark`), at most `seconds`; whether it did.
  bool waitFor(const std::string& text, double seconds = 20) {
    return waitFrom(text, mark_, seconds) != std::string::npos;
  }
  /// Reads until `text` is on screen after the mark (in a screen's line, not in a command's echo or
  /// a line being typed) and the prompt is back after it: the program waits for a command on that
  /// screen. At most `seconds`; whether it came.
  bool waitForScreen(const std::string& text, double seconds = 60) {
    const auto deadline = after(seconds);
    std::size_t shown = std::string::npos;
    readUntil([&] { return (shown = findOnScreen(text, mark_)) != std::string::npos; }, deadline);
    return shown != std::string::npos &&
           waitFrom("brenvold> ", shown + text.size(), secondsUntil(deadline)) != std::string::npos;
  }
  /// Where `text` first stands at `from` or later in a line of a screen; npos when nowhere yet. A
  /// prompt, a command's echo and a line being typed come after "> " in their line.
  std::size_t findOnScreen(const std::string& text, std::size_t from) const {
    for (auto at = output_.find(text, from); at != std::string::npos; at = output_.find(text, at + 1)) {
      const auto line = output_.rfind('\n', at);
      const auto start = line == std::string::npos ? 0 : line + 1;
      if (output_.substr(start, at - start).find("> ") == std::string::npos) return at;
    }
    return std::string::npos;
  }
  /// Reads what comes within `seconds`; whether anything came.
  bool readFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool came = false;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return came;
      came = true;
    }
  }
  /// Later waits look only at what comes after this.
  void mark() { mark_ = output_.size(); }
  /// What came since the mark.
  std::string sinceMark() const { return output_.substr(mark_); }
  const std::string& output() const { return output_; }

  /// Waits for the program to end (at most `seconds`); its exit status, or -1.
  int wait(double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      readSome(50);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (readSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

 private:
  static std::chrono::steady_clock::time_point after(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
  static double secondsUntil(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
  }
  /// Reads until `done` answers true or the deadline passes; what `done` answered last.
  bool readUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      if (done()) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return done();
    }
  }
  /// Reads until `text` appears at `from` or later, at most `seconds`; where it did, or npos.
  std::size_t waitFrom(const std::string& text, std::size_t from, double seconds) {
    std::size_t found = std::string::npos;
    readUntil([&] { return (found = output_.find(text, from)) != std::string::npos; }, after(seconds));
    return found;
  }

  bool readSome(int timeoutMs) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string output_;
  std::size_t mark_ = 0;
};

}  // namespace brenvold::testing
