// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLCredential.h"

struct _SMBCCTX;  // NOLINT(bugprone-reserved-identifier): the library's own name

namespace brenvold {

/// A client of one SMB server for the share check, over Samba's client library. The library is not
/// safe to use from several threads at once: a process has one client at a time (the SMB check
/// program makes one). Every call blocks the calling thread.
class SMBClient {
 public:
  /// A client for the host and port of `serverUrl` (its path is not used), signing in to `domain`
  /// with the credential; no client when the URL names no host or the library cannot be loaded
  /// (SMBLibrary::shared() says why) or cannot start.
  static std::unique_ptr<SMBClient> create(const platform::URL& serverUrl, std::string domain,
                                           platform::URLCredential credential);
  ~SMBClient();
  SMBClient(const SMBClient&) = delete;
  SMBClient& operator=(const SMBClient&) = delete;

  /// Opens the share named `shareName` (never anonymously); nullptr when it opened, else the
  /// library's error (an SMBError). Without `encrypted` the connection is not encrypted.
  platform::ErrorPtr connectShare(const std::string& shareName, bool encrypted);

 private:
  SMBClient(std::string host, int port, std::string domain, platform::URLCredential credential);

  std::string host_;
  int port_;
  std::string domain_;
  platform::URLCredential credential_;
  _SMBCCTX* context_ = nullptr;
};

}  // namespace brenvold
