// SPDX-License-Identifier: Apache-2.0
// The SMB check program: opens shares with Samba's client library, unencrypted and with an empty
// workgroup, as the program's share check asks (app/files/SMBCheckProcess.h). Its argument is the
// id of that program's process. It reads requests one after another on its standard input and
// writes each one's answer on its standard output before it reads the next. One client of the
// library serves the checks, and keeps a signed-in connection only for a next check of the same
// share with the same credential and timeout (SMBClient.h); each waits for the server as long as its
// request says, so that a server that never answers fails its own check alone. It ends at the end of its input (exit
// status 0), or when a request cannot be read (exit status 2: that one gets no answer).
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/files/smbcheck/CoreDumps.h"
#include "app/files/smbcheck/SMBCheckMessages.h"
#include "app/files/smbcheck/SMBClient.h"
#include "app/files/smbcheck/SMBLibrary.h"

#if defined(__SANITIZE_ADDRESS__)
// A check is a run of this program: its leak check reports leaks, not each time that it skipped
// the library's own memory (SMBLibrary.cpp).
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

/// Checks the share of `request` with `client`, made first when there is none or it is spent.
brenvold::SMBCheckAnswer check(const brenvold::SMBCheckRequest& request, std::unique_ptr<brenvold::SMBClient>& client) {
  using Outcome = brenvold::SMBCheckAnswer::Outcome;
  if (const auto& library = brenvold::SMBLibrary::shared(); !library) {
    return {Outcome::clientUnavailable, library.error()};
  }
  const auto url = platform::URL::fromString(request.url);
  if (!url || !url->host() || url->host()->empty()) return {Outcome::clientUnavailable, nullptr};
  if (!client || client->spent()) {
    client.reset();
    client = brenvold::SMBClient::create("");
  }
  if (!client) return {Outcome::clientUnavailable, nullptr};
  // The client reads only the host and port of the address; the share is its last segment.
  auto error = client->connectShare(*url, url->lastPathComponent(), {request.user, request.password},
                                    /*encrypted=*/false, request.timeoutMilliseconds);
  if (error) return {Outcome::notOpened, std::move(error)};
  return {Outcome::opened, nullptr};
}

/// Appends what standard input has next to `input`; false at its end.
bool readMore(std::string& input) {
  char buffer[4096];
  for (;;) {
    const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    input.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

bool writeAll(std::string_view data) {
  while (!data.empty()) {
    const auto n = ::write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before it reads the password: as the program that started it, no core file and no reading of
  // its memory by the user's other processes, unless the user asked for core files.
  brenvold::CoreDumps::apply(std::getenv(brenvold::CoreDumps::kEnvironmentVariable));
  // The checks end with the program that asks for them: at the end of the input, which that
  // program's end closes, and at once, killed, when the thread that started this one ends (a
  // thread of the program's queue of checks, which lives as long as the program): nothing goes out
  // with that program's credential once it has ended.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 2 || std::to_string(::getppid()) != argv[1]) return 3;  // it had ended already
  std::unique_ptr<brenvold::SMBClient> client;
  std::string input;
  for (;;) {
    const auto size = brenvold::SMBCheckRequest::sizeAtStart(input);
    if (!size) return 2;
    if (*size == 0) {
      if (readMore(input)) continue;
      return input.empty() ? 0 : 2;
    }
    const auto request = brenvold::SMBCheckRequest::decode(std::string_view(input).substr(0, *size));
    input.erase(0, *size);
    if (!request) return 2;
    if (!writeAll(check(*request, client).encoded())) return 1;
  }
}
