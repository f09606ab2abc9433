// SPDX-License-Identifier: Apache-2.0
#include "app/files/SMBCheckProcess.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/files/smbcheck/SMBError.h"

namespace brenvold {
namespace {

constexpr const char* kProgramName = "brenvold-smb-check";

SMBCheckAnswer unavailable(long code, std::string description) {
  return {SMBCheckAnswer::Outcome::clientUnavailable, std::make_shared<SMBError>(code, std::move(description))};
}

std::atomic<std::size_t> startedPrograms = 0;

void sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const auto sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the program has ended: its status tells
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "no status";
}

}  // namespace

std::optional<std::filesystem::path> SMBCheckProcess::programPath() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self.parent_path() / kProgramName;
}

/// The check program's process: a check's stop may kill it from another thread until it is reaped,
/// while that check is under way.
class SMBCheckProcess::Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}

  /// Check `check` is under way: its stop kills the process until `endCheck`.
  void beginCheck(std::uint64_t check) {
    std::lock_guard lock(mutex_);
    check_ = check;
  }
  /// The check under way has ended; false when its stop killed the process.
  bool endCheck() {
    std::lock_guard lock(mutex_);
    check_ = 0;
    return !killed_;
  }
  /// The stop of `check`: kills the process while that check is under way (the process may serve
  /// another check by the time a stop comes).
  void stop(std::uint64_t check) {
    std::lock_guard lock(mutex_);
    if (check == check_) killLocked();
  }
  void kill() {
    std::lock_guard lock(mutex_);
    killLocked();
  }

  /// Whether the process has ended (it is not reaped).
  bool ended() const {
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0;
  }

  /// Waits for the process to end and reaps it; its wait status (-1 when it cannot be had).
  int reap() {
    // Waits without reaping first: once reaped, its id may be another process's.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

 private:
  void killLocked() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    killed_ = true;
  }

  const pid_t pid_;
  std::mutex mutex_;
  std::uint64_t check_ = 0;
  bool killed_ = false;
  bool reaped_ = false;
};

std::variant<std::unique_ptr<SMBCheckProcess>, SMBCheckAnswer> SMBCheckProcess::start() {
  // A bare name would be taken in the working directory: whatever file stands there would get the
  // password.
  const auto program = programPath();
  if (!program) {
    return unavailable(ENOENT, "The SMB check program cannot be found: the path of this program cannot be read");
  }
  int channel[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    return unavailable(errno, std::string("No channel to the SMB check program: ") + std::strerror(errno));
  }
  // The program reads and answers on its end of the channel, and gets no other descriptor of ours
  // (another check program's channel among them: that one ends when its input does).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  const auto path = program->string();
  auto self = std::to_string(::getpid());
  char* const argv[] = {const_cast<char*>(path.c_str()), self.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(channel[1]);
  if (spawned != 0) {
    ::close(channel[0]);
    return unavailable(spawned, "The SMB check program " + path + " could not be started: " + std::strerror(spawned));
  }
  ++startedPrograms;
  return std::unique_ptr<SMBCheckProcess>(new SMBCheckProcess(pid, channel[0]));
}

SMBCheckProcess::SMBCheckProcess(pid_t pid, int channel) : child_(std::make_shared<Child>(pid)), channel_(channel) {}

SMBCheckProcess::~SMBCheckProcess() {
  // Its input ends: it ends after the check under way, if any (a stopped one was killed).
  ::shutdown(channel_, SHUT_RDWR);
  ::close(channel_);
  child_->reap();
}

int SMBCheckProcess::end() {
  usable_ = false;
  child_->kill();
  return child_->reap();
}

bool SMBCheckProcess::usable() const { return usable_ && !child_->ended(); }

std::optional<SMBCheckAnswer> SMBCheckProcess::receiveAnswer(std::chrono::steady_clock::time_point deadline,
                                                             bool& late) {
  char buffer[4096];
  for (;;) {
    const auto size = SMBCheckAnswer::sizeAtStart(received_);
    if (!size) return std::nullopt;
    if (*size > 0) {
      auto answer = SMBCheckAnswer::decode(std::string_view(received_).substr(0, *size));
      received_.erase(0, *size);
      return answer;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      return std::nullopt;
    }
    pollfd readable{channel_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) continue;
    const auto n = ::recv(channel_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<SMBCheckAnswer> SMBCheckProcess::check(const SMBCheckRequest& request, CheckStop& stop) {
  const auto check = ++checks_;
  child_->beginCheck(check);
  // The credential goes to the program only once the stop can kill it.
  if (!stop.begin([&] { return [child = child_, check] { child->stop(check); }; })) {
    child_->endCheck();
    return std::nullopt;
  }
  sendAll(channel_, request.encoded());
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeoutMilliseconds) + kAnswerGrace;
  bool late = false;
  auto answer = receiveAnswer(deadline, late);
  // A program past its check's time is held where the library does not look at the clock: it
  // takes no other check.
  if (late) end();
  // Nothing may follow an answer before the next request.
  if (!child_->endCheck() || !answer || !received_.empty()) usable_ = false;
  if (stop.stopped()) return std::nullopt;
  if (late) {
    return SMBCheckAnswer{SMBCheckAnswer::Outcome::notOpened,
                          std::make_shared<SMBError>(ETIMEDOUT, std::strerror(ETIMEDOUT))};
  }
  if (!answer) {
    const int status = end();
    return unavailable(EIO, "The SMB check program ended without an answer (" + describe(status) + ")");
  }
  return answer;
}

std::optional<SMBCheckAnswer> SMBCheckProcess::run(const SMBCheckRequest& request, CheckStop& stop) {
  if (stop.stopped()) return std::nullopt;
  auto started = start();
  if (auto* failed = std::get_if<SMBCheckAnswer>(&started)) return std::move(*failed);
  return std::get<std::unique_ptr<SMBCheckProcess>>(started)->check(request, stop);
}

std::size_t SMBCheckProcess::started() { return startedPrograms; }

}  // namespace brenvold
