// SPDX-License-Identifier: Apache-2.0
// The SMB check program: opens one share with Samba's client library, unencrypted and with an
// empty workgroup, as the program's share check asks (app/files/SMBCheckProcess.h). Its argument
// is the id of that program's process. It reads the request on its standard input, to its end, and
// writes the answer on its standard output; a request it cannot read gets no answer (exit status 2).
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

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

brenvold::SMBCheckAnswer check(const brenvold::SMBCheckRequest& request) {
  using Outcome = brenvold::SMBCheckAnswer::Outcome;
  if (const auto& library = brenvold::SMBLibrary::shared(); !library) {
    return {Outcome::clientUnavailable, library.error()};
  }
  const auto url = platform::URL::fromString(request.url);
  auto client = url ? brenvold::SMBClient::create(*url, "", {request.user, request.password}) : nullptr;
  if (!client) return {Outcome::clientUnavailable, nullptr};
  // The client reads only the host and port of the address; the share is its last segment.
  auto error = client->connectShare(url->lastPathComponent(), /*encrypted=*/false);
  if (error) return {Outcome::notOpened, std::move(error)};
  return {Outcome::opened, nullptr};
}

}  // namespace

int main(int argc, char** argv) {
  // Before it reads the password: as the program that started it, no core file and no reading of
  // its memory by the user's other processes, unless the user asked for core files.
  brenvold::CoreDumps::apply(std::getenv(brenvold::CoreDumps::kEnvironmentVariable));
  // The check ends with the program that asked for it (a thread of which waits for it to end):
  // nothing goes out with that program's credential once it has ended.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 2 || std::to_string(::getppid()) != argv[1]) return 3;  // it had ended already
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const auto request = brenvold::SMBCheckRequest::decode(input);
  if (!request) return 2;
  std::cout << check(*request).encoded() << std::flush;
  return std::cout ? 0 : 1;
}
