// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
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
  /// `timeoutMilliseconds` for each answer of the server. The connection ends before it returns,
  /// and nothing of it is kept for the next share, which signs in anew with its own credential;
  /// when the library cannot let go of it, the client is `spent`.
  platform::ErrorPtr connectShare(const platform::URL& serverUrl, const std::string& shareName,
                                  platform::URLCredential credential, bool encrypted,
                                  std::uint32_t timeoutMilliseconds);
  /// The client may still hold a connection: it must open no other share.
  bool spent() const { return spent_; }

 private:
  explicit SMBClient(std::string domain);
  platform::ErrorPtr open(const platform::URL& serverUrl, const std::string& shareName, bool encrypted);

  std::string domain_;
  /// The credential of the share being opened; empty between shares.
  platform::URLCredential credential_;
  _SMBCCTX* context_ = nullptr;
  bool spent_ = false;
};

}  // namespace brenvold
