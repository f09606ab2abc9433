// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/files/CheckStop.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLCredential.h"

struct _SMBCCTX;  // NOLINT(bugprone-reserved-identifier): the library's own name

namespace brenvold {

/// A client of one SMB server for the share check, over Samba's client library. One client exists
/// at a time in the process (the library is not safe to use from several threads at once): making
/// one waits until the previous one is gone. Every call blocks the calling thread.
class SMBClient {
 public:
  /// An error as the library reported it.
  class Error final : public platform::Error {
   public:
    Error(long code, std::string description) : code_(code), description_(std::move(description)) {}
    std::string domain() const override { return "SMB"; }
    long code() const override { return code_; }
    std::string localizedDescription() const override { return description_; }

   private:
    long code_;
    std::string description_;
  };

  /// A client for the host and port of `serverUrl` (its path is not used), signing in to `domain`
  /// with the credential; no client when the URL names no host or the library cannot be loaded
  /// (SMBLibrary::shared() says why) or cannot start. Once `stop` is stopped the library is handed
  /// no credential: a sign-in under way then goes on without the password.
  static std::unique_ptr<SMBClient> create(const platform::URL& serverUrl, std::string domain,
                                           platform::URLCredential credential, std::shared_ptr<const CheckStop> stop);
  ~SMBClient();
  SMBClient(const SMBClient&) = delete;
  SMBClient& operator=(const SMBClient&) = delete;

  /// Opens the share named `shareName` (never anonymously); nullptr when it opened, else the
  /// library's error. Without `encrypted` the connection is not encrypted.
  platform::ErrorPtr connectShare(const std::string& shareName, bool encrypted);

 private:
  SMBClient(std::unique_lock<std::mutex> turn, std::string host, int port, std::string domain,
            platform::URLCredential credential, std::shared_ptr<const CheckStop> stop);

  std::unique_lock<std::mutex> turn_;
  std::string host_;
  int port_;
  std::string domain_;
  platform::URLCredential credential_;
  std::shared_ptr<const CheckStop> stop_;
  _SMBCCTX* context_ = nullptr;
};

}  // namespace brenvold
