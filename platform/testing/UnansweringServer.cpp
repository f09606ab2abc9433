// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/UnansweringServer.h"

#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace platform::testing {
namespace {

// Runs one thread that polls a wake event, the listening socket and the open connections, and cuts
// the bytes it reads into HTTP requests. Each complete request is recorded, then shown to closes_,
// which decides whether its connection is dropped; the others are answered, the first gathered_ of
// them together. The mutex guards the record and the accept count, which callers read from other
// threads.
constexpr std::string_view kAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";

// With MSG_NOSIGNAL a client that has already hung up makes send fail; without it SIGPIPE would
// end the whole process.
void answer(int fd) { (void)send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL); }

/// The value of Content-Length in `head` (its lines after the request line); 0 without one.
std::size_t contentLength(std::string_view head) {
  constexpr std::string_view kName = "\r\ncontent-length:";
  // Each search stops at a line break, so the name matches only at the start of a header line, in
  // any letter case.
  for (auto at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    if (head.size() - at < kName.size() || strncasecmp(head.data() + at, kName.data(), kName.size()) != 0) continue;
    auto value = head.substr(at + kName.size());
    // A value of spaces alone gives npos, which min cuts to the size: the value becomes empty and
    // length stays 0.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    std::size_t length = 0;
    std::from_chars(value.data(), value.data() + value.size(), length);
    return length;
  }
  return 0;
}

}  // namespace

struct UnansweringServer::Connection {
  int fd;
  std::string bytes;
  std::size_t requests = 0;  // received over it
};

UnansweringServer::UnansweringServer(std::size_t gathered, Closes closes)
    : gathered_(gathered), closes_(std::move(closes)) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) throw std::runtime_error("no event to wake the server's thread");
  // Started last, because run() reads wakeFd_ at once.
  thread_ = std::thread([this] { run(); });
}

UnansweringServer::~UnansweringServer() {
  const std::uint64_t one = 1;
  (void)write(wakeFd_, &one, sizeof one);
  // The thread polls wakeFd_ until it ends, so the join comes before the close.
  thread_.join();
  close(wakeFd_);
}

std::string UnansweringServer::url(std::string_view path) const { return listener_.url() + std::string(path); }

std::size_t UnansweringServer::count(std::string_view method, std::string_view path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(), [&](const auto& request) {
    return request.first == method && request.second == path;
  }));
}

std::size_t UnansweringServer::connections() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

void UnansweringServer::run() {
  std::vector<Connection> open;
  for (;;) {
    // Rebuilt on each pass, with two fixed entries first, so open[i] belongs to fds[i + 2].
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
    for (const auto& c : open) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    // Backwards, so that erasing one connection does not shift those still to be visited.
    for (std::size_t i = open.size(); i-- > 0;) {
      if (!fds[i + 2].revents) continue;
      auto& c = open[i];
      char buffer[16384];
      const auto n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) c.bytes.append(buffer, static_cast<std::size_t>(n));
      if (n <= 0 || !takeRequests(c)) {
        // The system may give a closed descriptor's number to a new connection, which would then
        // get this one's held answer.
        if (!gatheredAll_) std::erase(held_, c.fd);
        close(c.fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        open.push_back({fd, {}});
        std::lock_guard lock(mutex_);
        ++accepted_;
      }
    }
  }
  for (const auto& c : open) close(c.fd);
}

bool UnansweringServer::takeRequests(Connection& c) {
  for (;;) {
    const auto headEnd = c.bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos) return true;
    const std::string_view head(c.bytes.data(), headEnd);
    // For "GET /x HTTP/1.1" without a body, headEnd is 15 and whole is 19; the target is the 2
    // characters from 4.
    const std::size_t whole = headEnd + 4 + contentLength(head);
    if (c.bytes.size() < whole) return true;
    const auto methodEnd = head.find(' ');
    const auto targetEnd = head.find(' ', methodEnd + 1);
    // Copied, because head points into the bytes erased below.
    const std::string method(head.substr(0, methodEnd));
    const std::string target(head.substr(methodEnd + 1, targetEnd - methodEnd - 1));
    const std::string path = target.substr(0, target.find('?'));
    c.bytes.erase(0, whole);
    {
      std::lock_guard lock(mutex_);
      received_.emplace_back(method, path);
    }
    // Called without the lock, so closes_ may itself call count().
    if (closes_(method, path, c.requests++)) return false;
    // With gathered_ 0 the sizes are equal from the start and nothing is held.
    if (gatheredAll_ || held_.size() == gathered_) {
      answer(c.fd);
      continue;
    }
    held_.push_back(c.fd);
    if (held_.size() == gathered_) {
      for (int fd : held_) answer(fd);
      gatheredAll_ = true;
    }
  }
}

}  // namespace platform::testing
