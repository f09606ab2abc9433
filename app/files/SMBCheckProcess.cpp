// SPDX-License-Identifier: Apache-2.0
#include "app/files/SMBCheckProcess.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

/// The check program's process: the stop may kill it from another thread until it is reaped.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}

  void kill() {
    std::lock_guard lock(mutex_);
    if (!reaped_) ::kill(pid_, SIGKILL);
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
  const pid_t pid_;
  std::mutex mutex_;
  bool reaped_ = false;
};

void sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const auto sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the program has ended: its status tells
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string receiveAll(int fd) {
  std::string received;
  char buffer[4096];
  for (;;) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(n));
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

std::optional<SMBCheckAnswer> SMBCheckProcess::run(const SMBCheckRequest& request, CheckStop& stop) {
  if (stop.stopped()) return std::nullopt;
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
  // The program reads and answers on its end of the channel, and gets no other descriptor of ours.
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
  // The credential goes to the program only once the stop can kill it.
  auto child = std::make_shared<Child>(pid);
  std::string answer;
  if (stop.begin([&] { return [child] { child->kill(); }; })) {
    sendAll(channel[0], request.encoded());
    ::shutdown(channel[0], SHUT_WR);
    answer = receiveAll(channel[0]);
  } else {
    child->kill();
  }
  ::close(channel[0]);
  const int status = child->reap();
  if (stop.stopped()) return std::nullopt;
  auto decoded = SMBCheckAnswer::decode(answer);
  if (!decoded || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return unavailable(EIO, "The SMB check program ended without an answer (" + describe(status) + ")");
  }
  return decoded;
}

}  // namespace brenvold
