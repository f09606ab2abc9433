// SPDX-License-Identifier: Apache-2.0
#include "app/files/SMBClient.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "app/files/SMBLibrary.h"
#include "platform/foundation/PercentEncoding.h"

#if defined(__SANITIZE_ADDRESS__)
// Samba's client library keeps memory of its own (its talloc pools, such as the name of its log
// file, allocated anew for each client context) that it never frees; those are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }
// Samba's libraries are loaded at run time, so their thread-local storage is a heap block of each
// thread that runs a check (one of 16 bytes or so per library). The runtime (GCC 12's) notes each
// such block for the leak check, and when one starts 16 bytes past a page boundary it reads the
// block's extent from the 16 bytes before it: with the runtime's own allocator those are its chunk
// header, so the check scans a range that is not mapped and dies ("Tracer caught signal 11 ...
// DTLS") if that thread still lives. The check thread cannot be joined first: it may wait on a
// silent host when the program ends. Without the note the leak check still scans these blocks: it
// reaches them from the thread's static storage, through the C library's table of them.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace brenvold {
namespace {

/// The library's functions, once `create` found it loaded.
const SMBLibrary& smb() { return SMBLibrary::shared().value(); }

std::mutex& libraryTurn() {
  static std::mutex turn;
  return turn;
}

void copy(char* to, int size, const std::string& text) {
  if (size > 0) std::snprintf(to, static_cast<std::size_t>(size), "%s", text.c_str());
}

std::shared_ptr<SMBClient::Error> systemError(int code) {
  return std::make_shared<SMBClient::Error>(code, std::strerror(code));
}

/// The host as a numeric address for the library's URL (so that it never looks the name up
/// through NetBIOS), or the resolver's error.
std::variant<std::string, platform::ErrorPtr> numericHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
    return std::make_shared<SMBClient::Error>(rc, ::gai_strerror(rc));
  }
  char text[NI_MAXHOST] = {};
  const int rc = ::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
  const bool v6 = found->ai_family == AF_INET6;
  ::freeaddrinfo(found);
  if (rc != 0) return std::make_shared<SMBClient::Error>(rc, ::gai_strerror(rc));
  return v6 ? "[" + std::string(text) + "]" : std::string(text);
}

}  // namespace

std::unique_ptr<SMBClient> SMBClient::create(const platform::URL& serverUrl, std::string domain,
                                             platform::URLCredential credential,
                                             std::shared_ptr<const CheckStop> stop) {
  if (!serverUrl.host() || serverUrl.host()->empty() || !SMBLibrary::shared()) return nullptr;
  std::unique_lock turn(libraryTurn());
  std::unique_ptr<SMBClient> client(new SMBClient(std::move(turn), *serverUrl.host(), serverUrl.port().value_or(0),
                                                  std::move(domain), std::move(credential), std::move(stop)));
  SMBCCTX* context = smb().newContext();
  if (!context) return nullptr;
  smb().setDebug(context, 0);
  smb().setOptionUserData(context, client.get());
  smb().setFunctionAuthDataWithContext(
      context, [](SMBCCTX* c, const char*, const char*, char* workgroup, int workgroupSize, char* user, int userSize,
                  char* password, int passwordSize) {
        const auto* self = static_cast<const SMBClient*>(smb().getOptionUserData(c));
        // The library cannot be stopped from another thread; a check whose user left signs in
        // with nothing of the user's.
        const bool stopped = self->stop_ && self->stop_->stopped();
        copy(workgroup, workgroupSize, stopped ? "" : self->domain_);
        copy(user, userSize, stopped ? "" : self->credential_.user);
        copy(password, passwordSize, stopped ? "" : self->credential_.password);
      });
  smb().setOptionNoAutoAnonymousLogin(context, 1);
  smb().setTimeout(context, 20000);
  if (!smb().initContext(context)) {
    smb().freeContext(context, 1);
    return nullptr;
  }
  client->context_ = context;
  return client;
}

SMBClient::SMBClient(std::unique_lock<std::mutex> turn, std::string host, int port, std::string domain,
                     platform::URLCredential credential, std::shared_ptr<const CheckStop> stop)
    : turn_(std::move(turn)),
      host_(std::move(host)),
      port_(port),
      domain_(std::move(domain)),
      credential_(std::move(credential)),
      stop_(std::move(stop)) {}

SMBClient::~SMBClient() {
  if (context_) smb().freeContext(context_, 1);
}

platform::ErrorPtr SMBClient::connectShare(const std::string& shareName, bool encrypted) {
  // Without a name the library would list the server's shares instead of opening one.
  if (shareName.empty() || shareName == "/") return systemError(ENOENT);
  auto host = numericHost(host_);
  if (auto* error = std::get_if<platform::ErrorPtr>(&host)) return *error;
  smb().setPort(context_, static_cast<std::uint16_t>(port_));
  smb().setOptionSmbEncryptionLevel(context_, encrypted ? SMBC_ENCRYPTLEVEL_REQUIRE : SMBC_ENCRYPTLEVEL_NONE);
  const std::string url = "smb://" + std::get<std::string>(host) + "/" + platform::percentEncodePathSegment(shareName);
  errno = 0;
  SMBCFILE* directory = smb().getFunctionOpendir(context_)(context_, url.c_str());
  if (!directory) return systemError(errno != 0 ? errno : EIO);
  smb().getFunctionClosedir(context_)(context_, directory);
  return nullptr;
}

}  // namespace brenvold
