// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLCredential.h"

struct _SMBCCTX;  // NOLINT(bugprone-reserved-identifier): the library's own name

namespace brenvold {

/// A client of SMB servers for the share check, over Samba's client library: it opens one share
/// after another, each with its own credential. The library is not safe to use from several
/// threads at once: a process has one client at a time (the SMB check program makes one). Every
/// call blocks the calling thread.
///
/// The library keeps a signed-in connection and looks it up by host name, share and user name
/// alone, so it would answer an open with another password or port with it. The client keeps it
/// only after an open succeeded, and only for a next open with the same host, port, share,
/// credential, encryption and timeout: any other open lets go of it first.
class SMBClient {
 public:
  /// A client that signs in to `domain`; none when the library cannot be loaded (SMBLibrary::shared()
  /// says why) or cannot start.
  static std::unique_ptr<SMBClient> create(std::string domain);
  ~SMBClient();
  SMBClient(const SMBClient&) = delete;
  SMBClient& operator=(const SMBClient&) = delete;

  /// Opens the share named `shareName` on the host and port of `serverUrl` (its path is not used)
  /// with `credential`, never anonymously; nullptr when it opened, else the library's error (an
  /// SMBError). Without `encrypted` the connection is not encrypted. The client waits
  /// `timeoutMilliseconds` for each answer of the server. A connection that opened the share is
  /// kept for the next open with the same server, port, share, credential, encryption and timeout;
  /// any other open signs in anew with its own credential. An open on the kept connection that
  /// fails, but for a timeout, is tried once more on a new one. When the library cannot let go of
  /// a connection, the client is `spent`.
  platform::ErrorPtr connectShare(const platform::URL& serverUrl, const std::string& shareName,
                                  platform::URLCredential credential, bool encrypted,
                                  std::uint32_t timeoutMilliseconds);
  /// The client may still hold a connection: it must open no other share.
  bool spent() const { return spent_; }

 private:
  /// What a connection signed in with; the domain is the client's own.
  struct SignIn {
    std::string host;
    std::uint16_t port = 0;
    std::string share;
    std::string user;
    std::string password;
    bool encrypted = false;
    std::uint32_t timeoutMilliseconds = 0;
    bool operator==(const SignIn&) const = default;
  };

  explicit SMBClient(std::string domain);
  platform::ErrorPtr open(const SignIn& signIn);
  /// Lets go of the library's connections; false (and the client is spent) when it cannot.
  bool dropConnections();

  std::string domain_;
  /// The open under way, whose credential the library asks for; none between opens.
  const SignIn* signingIn_ = nullptr;
  /// What the connection that the library keeps signed in with; none when it keeps none.
  std::optional<SignIn> kept_;
  _SMBCCTX* context_ = nullptr;
  bool spent_ = false;
};

}  // namespace brenvold
