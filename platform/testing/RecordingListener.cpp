// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/RecordingListener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace platform::testing {
// Runs one server thread that polls a wake event, the listening socket and the open connections,
// records what arrives in connections_ and answers a connection once its first blank line is in.
// The thread starts last in the constructor, as run() uses wakeFd_ at once. connections_ is shared
// with the test's thread under mutex_, while the list of open sockets belongs to run() alone. The
// destructor signals the event to end the loop and joins the thread before it closes the
// descriptor.
RecordingListener::RecordingListener() {
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) throw std::runtime_error("no event to wake the server's thread");
  thread_ = std::thread([this] { run(); });
}

RecordingListener::~RecordingListener() {
  const std::uint64_t one = 1;
  (void)write(wakeFd_, &one, sizeof one);
  thread_.join();
  close(wakeFd_);
}

std::string RecordingListener::baseUrl() const { return listener_.url(); }

std::vector<std::string> RecordingListener::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::string RecordingListener::received() const {
  std::string all;
  // connections() takes the lock and returns a copy; holding mutex_ here as well would lock it
  // twice.
  for (const auto& bytes : connections()) all += bytes;
  return all;
}

std::string RecordingListener::firstHead() const {
  std::lock_guard lock(mutex_);
  if (connections_.empty()) return {};
  auto end = connections_.front().find("\r\n\r\n");
  return end == std::string::npos ? std::string() : connections_.front().substr(0, end + 4);
}

void RecordingListener::run() {
  constexpr std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  struct Connection {
    int fd;
    std::size_t index;  // into connections_
    bool answered = false;
  };
  std::vector<Connection> open;
  for (;;) {
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
    for (const auto& c : open) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    // Goes from last to first, so that erasing entry i does not move those still to be checked.
    // fds[i + 2] belongs to open[i], behind the two fixed entries.
    for (std::size_t i = open.size(); i-- > 0;) {
      if (!fds[i + 2].revents) continue;
      auto& c = open[i];
      char buffer[16384];
      auto n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        close(c.fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      bool headComplete;
      {
        std::lock_guard lock(mutex_);
        auto& bytes = connections_[c.index];
        bytes.append(buffer, static_cast<std::size_t>(n));
        headComplete = bytes.find("\r\n\r\n") != std::string::npos;
      }
      if (headComplete && !c.answered) {
        c.answered = true;
        (void)send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        // Ends only the sending side: the client sees the answer end, while its further bytes are
        // still recorded.
        shutdown(c.fd, SHUT_WR);
      }
    }
    if (fds[1].revents & POLLIN) {
      int fd = accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard lock(mutex_);
        connections_.emplace_back();
        open.push_back({fd, connections_.size() - 1});
      }
    }
  }
  for (const auto& c : open) close(c.fd);
}

}  // namespace platform::testing
