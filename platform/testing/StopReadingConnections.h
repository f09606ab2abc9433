// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace platform::testing {

/// Ends reading on every connection this process accepted on TCP port `port`. An HTTP server
/// worker that waits for the next request of an idle kept-alive connection would otherwise keep
/// the server's stop waiting until the keep-alive timeout; an answer being written still goes out.
inline void stopReadingConnections(int port) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* entry = readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == dirfd(fds)) continue;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    int localPort = -1;
    if (local.ss_family == AF_INET) localPort = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    if (local.ss_family == AF_INET6) localPort = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    if (localPort != port) continue;
    sockaddr_storage peer{};
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;  // the listener
    shutdown(fd, SHUT_RD);
  }
  closedir(fds);
}

}  // namespace platform::testing
