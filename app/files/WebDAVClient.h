// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/files/CheckStop.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLCredential.h"

namespace brenvold {

/// The WebDAV client of the share check: one base URL and a credential, no cache. It sends over
/// the platform's transport, so TLS is verified and plain http goes to loopback hosts only.
class WebDAVClient {
 public:
  static constexpr platform::Seconds kTimeout{60.0};
  /// A reachability answer is a small multistatus document; a longer one fails the check.
  static constexpr std::uint64_t kMaximumAnswerBytes = 1024 * 1024;

  /// `error` is set when the server is not reachable, except after a redirect (3xx).
  using Completion = std::function<void(bool reachable, platform::ErrorPtr error)>;

  /// The error of an answer with status 400 or more.
  class StatusError final : public platform::Error {
   public:
    explicit StatusError(int status) : status_(status) {}
    int status() const { return status_; }
    std::string domain() const override { return "WebDAV"; }
    long code() const override { return status_; }
    std::string localizedDescription() const override;

   private:
    int status_;
  };

  /// No client for a base URL that is not http or https or names no host.
  static std::unique_ptr<WebDAVClient> create(platform::URL baseUrl, platform::URLCredential credential);

  /// Sends PROPFIND with "Depth: 0" and a UTF-8 XML body asking for the quota properties to the
  /// base URL, with the 60-second timeout. The credential answers a Basic challenge of that URL
  /// (it is sent with the second request only, never before a challenge); redirects are not
  /// followed. A status below 300 is reachable, 300-399 not reachable without error, 400 or more or
  /// a transport failure not reachable with the error. Once `stop` is stopped the request under way
  /// is cancelled and nothing more is sent (no challenge is answered): not reachable with the
  /// `cancelled` error. The completion runs once, on the transport's thread (or, stopped before the
  /// first request, on the calling thread).
  void checkServerIsReachable(std::shared_ptr<CheckStop> stop, Completion completion) const;

  /// The XML body of the reachability request.
  static std::string_view quotaRequestBody();

 private:
  WebDAVClient(platform::URL baseUrl, platform::URLCredential credential)
      : baseUrl_(std::move(baseUrl)), credential_(std::move(credential)) {}

  platform::URL baseUrl_;
  platform::URLCredential credential_;
};

}  // namespace brenvold
