// SPDX-License-Identifier: Apache-2.0
#include "app/files/smbcheck/SMBClient.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "app/files/smbcheck/SMBError.h"
#include "app/files/smbcheck/SMBLibrary.h"
#include "platform/foundation/PercentEncoding.h"

namespace brenvold {
namespace {

/// The library's functions, once `create` found it loaded.
const SMBLibrary& smb() { return SMBLibrary::shared().value(); }

void copy(char* to, int size, const std::string& text) {
  if (size > 0) std::snprintf(to, static_cast<std::size_t>(size), "%s", text.c_str());
}

std::shared_ptr<SMBError> systemError(int code) { return std::make_shared<SMBError>(code, std::strerror(code)); }

/// The host as a numeric address for the library's URL (so that it never looks the name up
/// through NetBIOS), or the resolver's error.
std::variant<std::string, platform::ErrorPtr> numericHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
    return std::make_shared<SMBError>(rc, ::gai_strerror(rc));
  }
  char text[NI_MAXHOST] = {};
  const int rc = ::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
  const bool v6 = found->ai_family == AF_INET6;
  ::freeaddrinfo(found);
  if (rc != 0) return std::make_shared<SMBError>(rc, ::gai_strerror(rc));
  return v6 ? "[" + std::string(text) + "]" : std::string(text);
}

}  // namespace

std::unique_ptr<SMBClient> SMBClient::create(std::string domain) {
  if (!SMBLibrary::shared()) return nullptr;
  std::unique_ptr<SMBClient> client(new SMBClient(std::move(domain)));
  SMBCCTX* context = smb().newContext();
  if (!context) return nullptr;
  smb().setDebug(context, 0);
  smb().setOptionUserData(context, client.get());
  smb().setFunctionAuthDataWithContext(
      context, [](SMBCCTX* c, const char*, const char*, char* workgroup, int workgroupSize, char* user, int userSize,
                  char* password, int passwordSize) {
        const auto* self = static_cast<const SMBClient*>(smb().getOptionUserData(c));
        copy(workgroup, workgroupSize, self->domain_);
        // Asked for only while an open is under way.
        if (!self->signingIn_) return;
        copy(user, userSize, self->signingIn_->user);
        copy(password, passwordSize, self->signingIn_->password);
      });
  smb().setOptionNoAutoAnonymousLogin(context, 1);
  // The option of one connection for every share of a server stays off: with it, this library
  // (4.17) connects a cached connection back to the share it first opened whatever share is asked,
  // so a share that does not exist or is closed to the user would open.
  if (!smb().initContext(context)) {
    smb().freeContext(context, 1);
    return nullptr;
  }
  client->context_ = context;
  return client;
}

SMBClient::SMBClient(std::string domain) : domain_(std::move(domain)) {}

SMBClient::~SMBClient() {
  if (context_) smb().freeContext(context_, 1);
}

platform::ErrorPtr SMBClient::connectShare(const platform::URL& serverUrl, const std::string& shareName,
                                           platform::URLCredential credential, bool encrypted,
                                           std::uint32_t timeoutMilliseconds) {
  if (spent_) return systemError(EBUSY);
  // Without a name the library would list the server's shares instead of opening one.
  if (shareName.empty() || shareName == "/") return systemError(ENOENT);
  if (!serverUrl.host() || serverUrl.host()->empty()) return systemError(EINVAL);
  auto host = numericHost(*serverUrl.host());
  if (auto* error = std::get_if<platform::ErrorPtr>(&host)) return *error;
  SignIn signIn{.host = std::get<std::string>(std::move(host)),
                .port = static_cast<std::uint16_t>(serverUrl.port().value_or(0)),
                .share = shareName,
                .user = std::move(credential.user),
                .password = std::move(credential.password),
                .encrypted = encrypted,
                .timeoutMilliseconds = timeoutMilliseconds};
  // The library would answer with the kept connection whatever this open's password, port,
  // encryption or timeout.
  if (kept_ && *kept_ != signIn) {
    kept_.reset();
    if (!dropConnections()) return systemError(EBUSY);
  }
  const bool reusing = kept_.has_value();
  auto error = open(signIn);
  // The server may have dropped the kept connection since the last check: a check fails only on a
  // connection of its own (one that timed out is not waited for twice).
  if (error && reusing && error->code() != ETIMEDOUT) {
    kept_.reset();
    if (dropConnections()) error = open(signIn);
  }
  if (!error) {
    kept_ = std::move(signIn);
    return nullptr;
  }
  // Whatever the library holds after a failure (a connection the server dropped or refused) is
  // not used for the next open.
  kept_.reset();
  dropConnections();
  return error;
}

bool SMBClient::dropConnections() {
  if (smb().getFunctionPurgeCachedServers(context_)(context_) != 0) spent_ = true;
  return !spent_;
}

platform::ErrorPtr SMBClient::open(const SignIn& signIn) {
  smb().setTimeout(context_, static_cast<int>(signIn.timeoutMilliseconds));
  smb().setPort(context_, signIn.port);
  smb().setOptionSmbEncryptionLevel(context_, signIn.encrypted ? SMBC_ENCRYPTLEVEL_REQUIRE : SMBC_ENCRYPTLEVEL_NONE);
  const std::string url = "smb://" + signIn.host + "/" + platform::percentEncodePathSegment(signIn.share);
  signingIn_ = &signIn;
  errno = 0;
  SMBCFILE* directory = smb().getFunctionOpendir(context_)(context_, url.c_str());
  const int failure = errno != 0 ? errno : EIO;
  signingIn_ = nullptr;
  if (!directory) return systemError(failure);
  smb().getFunctionClosedir(context_)(context_, directory);
  return nullptr;
}

}  // namespace brenvold
