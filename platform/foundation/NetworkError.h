// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace platform {

/// A transport failure of the URL session or the URL connection.
class NetworkError final : public Error {
 public:
  static constexpr const char* kDomain = "platform.network";

  enum class Kind {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    tooManyRedirects = -1007,
    /// A redirect that would have carried the request's body to another origin.
    redirectRefused = -1010,
    badServerResponse = -1011,
    fileDoesNotExist = -1100,
    dataLengthExceedsMaximum = -1103,
    insecureHttpRefused = -1022,
    secureConnectionFailed = -1200,
    cannotCreateFile = -3000,
  };

  explicit NetworkError(Kind kind, std::string detail = {});
  /// An answer within its size bound whose records would cost more than its size allows: failed
  /// as one beyond its bound is (`dataLengthExceedsMaximum`), and told as what it is.
  static NetworkError recordsTooCostly(std::string detail);

  Kind kind() const { return kind_; }
  /// What the transport said, if anything (not localised; for logs).
  const std::string& detail() const { return detail_; }

  std::string domain() const override { return kDomain; }
  long code() const override { return static_cast<long>(kind_); }
  std::string localizedDescription() const override;

  friend bool operator==(const NetworkError& a, const NetworkError& b) { return a.kind_ == b.kind_; }

 private:
  Kind kind_;
  std::string detail_;
  bool costlyRecords_ = false;
};

}  // namespace platform
