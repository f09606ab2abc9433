// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace brenvold {

// What the program's SMB check (SMBCheckProcess) and the SMB check program say to each other:
// requests one after another on the check program's standard input, each answered on its standard
// output before the next is read. Each is a fixed number of fields, each field its length in
// decimal digits, ':' and its bytes.

/// The share to open, the credential to open it with, and how long the check may wait for the server.
struct SMBCheckRequest {
  /// How long a check waits for each answer of the server, unless its request says otherwise.
  static constexpr std::uint32_t kDefaultTimeoutMilliseconds = 20000;

  /// The share's address: the server's host and port, and the share its last path segment names.
  std::string url;
  std::string user;
  std::string password;
  /// The check's own timeout: the client waits this long for each answer of the server (a server
  /// that never answers fails the check with the library's timeout error, and the program takes
  /// the next request). At least 1.
  std::uint32_t timeoutMilliseconds = kDefaultTimeoutMilliseconds;

  std::string encoded() const;
  /// None unless `text` is a whole request.
  static std::optional<SMBCheckRequest> decode(std::string_view text);
  /// The size of the request that `text` starts with: 0 while only a part of it is there, none
  /// when `text` does not start as a request does.
  static std::optional<std::size_t> sizeAtStart(std::string_view text);
};

/// What the check found.
struct SMBCheckAnswer {
  enum class Outcome {
    opened,
    /// The library could not be loaded, or could not start a client.
    clientUnavailable,
    /// The library could not open the share.
    notOpened,
  };
  Outcome outcome = Outcome::opened;
  /// Why it did not open, as the library said (an SMBError); none when it opened, and when the
  /// library could not start a client.
  platform::ErrorPtr error;

  std::string encoded() const;
  /// None unless `text` is a whole answer.
  static std::optional<SMBCheckAnswer> decode(std::string_view text);
  /// As `SMBCheckRequest::sizeAtStart`, for an answer.
  static std::optional<std::size_t> sizeAtStart(std::string_view text);
};

}  // namespace brenvold
